/*
 * Checks the displays of the game screen: the score's digits, the coin counter, the star row and
 * the song panel shown at the start. The small displays are built alone and read back after each
 * new value, while the panel is measured on a whole screen opened through the fixture. The last
 * test reads the pixels of the digit pictures themselves, to show that the spacing used by the
 * score suits their shapes.
 */
#include "GamePlayFixture.hpp"

#include "game/play/CoinBox.hpp"
#include "game/play/ScoreDisplay.hpp"
#include "game/play/SongInfoBox.hpp"
#include "game/play/SongInfoHud.hpp"
#include "game/play/StarHud.hpp"
#include "platform/display/PictureLibrary.hpp"

#include <algorithm>

namespace keyrush::test {
namespace {

class GameDisplayTest : public GamePlayTest {};

// Returns the digits' x positions in the order of digits(), which the tests below take as left to
// right.
std::vector<double> digitXs(const ScoreDisplay& display) {
    std::vector<double> xs;
    for (const auto& d : display.digits()) {
        xs.push_back(d->x());
    }
    return xs;
}

// A centred number of n digits puts digit i at (i - (n - 1) / 2) * spacing: four digits 100 apart
// start at -1.5 * 100 = -150. Left alignment puts the first digit on 0 and right alignment the
// last one. Going from 1000 to 123 also shows that the places are worked out again when a digit
// goes away.
TEST_F(GameDisplayTest, DigitLayoutPerAlignment) {
    auto centred = std::make_shared<ScoreDisplay>(100, ScoreDisplay::ALIGN_CENTER);
    centred->setScore(7);
    EXPECT_EQ(digitXs(*centred), (std::vector<double>{0.0}));
    centred->setScore(1000);
    EXPECT_EQ(digitXs(*centred), (std::vector<double>{-150.0, -50.0, 50.0, 150.0}));
    std::string shown;
    for (const auto& d : centred->digits()) {
        shown += d->shown();
    }
    EXPECT_EQ(shown, "1000");
    centred->setScore(123);
    EXPECT_EQ(digitXs(*centred), (std::vector<double>{-100.0, 0.0, 100.0}));

    auto left = std::make_shared<ScoreDisplay>(70, ScoreDisplay::ALIGN_LEFT);
    left->setScore(456);
    EXPECT_EQ(digitXs(*left), (std::vector<double>{0.0, 70.0, 140.0}));
    auto right = std::make_shared<ScoreDisplay>(70, ScoreDisplay::ALIGN_RIGHT);
    right->setScore(456);
    EXPECT_EQ(digitXs(*right), (std::vector<double>{-140.0, -70.0, 0.0}));
}

TEST_F(GameDisplayTest, OnlyAJumpOfMoreThanOnePulses) {
    const std::tuple<int, int, bool> cases[] = {
        {9, 10, false}, {9, 12, true}, {0, 1, false}, {5, 0, false}, {0, 3, true}};
    for (const auto& [from, to, pulses] : cases) {
        auto display = std::make_shared<ScoreDisplay>(100);
        display->setScore(from);
        // Setting the starting score may pulse too, as 0 to 9 is itself a jump, so only the
        // difference from this count belongs to the step under test.
        const int before = display->pulses();
        display->setScore(to);
        EXPECT_EQ(display->pulses() - before, pulses ? 1 : 0) << from << " -> " << to;
    }
}

TEST_F(GameDisplayTest, ScoreGainingAndLosingDigitsShowsThePreparedDigitsOnly) {
    auto display = std::make_shared<ScoreDisplay>(100);
    const int prepared = display->numChildren();
    ASSERT_EQ(prepared, static_cast<int>(ScoreDisplay::PREPARED_DIGITS));
    // The scores go up and down in length on purpose: 1000 to 99 must hide two digits, and 99 to
    // 123456 must bring hidden ones back with the right figures.
    const std::pair<int, const char*> cases[] = {{0, "0"},           {1000, "1000"}, {99, "99"},
                                                 {123456, "123456"}, {5, "5"},       {10, "10"}};
    for (const auto& [score, text] : cases) {
        display->setScore(score);
        std::string shown;
        for (const auto& d : display->digits()) {
            EXPECT_TRUE(d->visible()) << score;
            shown += d->shown();
        }
        EXPECT_EQ(shown, text);
        EXPECT_EQ(display->numChildren(), prepared) << "no digit made or dropped for " << score;
        int visible = 0;
        // Looks at the children rather than at digits(), because the hidden digits remain children
        // of the display and would still count towards its bounds if they kept an old place.
        for (int i = 0; i < display->numChildren(); ++i) {
            const auto child = display->getChildAt(i);
            if (child->visible()) {
                ++visible;
            } else {
                EXPECT_EQ(child->x(), 0.0) << "a hidden digit stays inside the number's bounds";
            }
        }
        EXPECT_EQ(visible, static_cast<int>(std::string(text).size())) << score;
    }
    display->setScore(1234567); // more digits than prepared: one more is made
    EXPECT_EQ(display->numChildren(), prepared + 1);
    EXPECT_EQ(display->digits().size(), 7U);
}

TEST_F(GameDisplayTest, CoinCounterTextChangesAtOneHundred) {
    CoinBox box;
    // The x is dropped from 100 on, so 99 and 100 both take three characters.
    const std::pair<double, const char*> cases[] = {{0, "x0"}, {99, "x99"}, {100, "100"}, {250, "250"}};
    for (const auto& [value, text] : cases) {
        box.setValue(value);
        EXPECT_EQ(box.label->text(), text);
    }
}

TEST_F(GameDisplayTest, StarRowLightsAndUnlightsOnlyWhatChanges) {
    auto hud = std::make_shared<StarHud>();
    hud->setValue(3);
    for (int i = 0; i < 5; ++i) {
        // Frame 2 is a lit star and frame 1 an unlit one; with a value of 3, stars 0 to 2 are lit.
        EXPECT_EQ(hud->star(i)->frame(), i < 3 ? 2 : 1) << i;
    }
    // Gives tweens from the first setValue a second to finish, so that they are not mistaken for
    // one started by the second call on star 0.
    tweens->advance(1.0);
    hud->setValue(1);
    EXPECT_EQ(hud->star(0)->frame(), 2);
    EXPECT_EQ(hud->star(1)->frame(), 1);
    EXPECT_EQ(hud->star(2)->frame(), 1);
    EXPECT_FALSE(tweens->isTweening(std::static_pointer_cast<platform::DisplayObject>(hud->star(0))))
        << "an already lit star is left alone";
    EXPECT_EQ(hud->star(0)->name(), "star0");
    EXPECT_EQ(hud->star(4)->name(), "star4");
}

// The song panel at the start of a game, on screens from 4:3 to 9:16, with a long song name: the name
// fits its pill (smaller, not cut), the pills stay inside the card and the card hides the score.
TEST_F(GameDisplayTest, SongPanelFitsALongNameKeepsItsPillsInsideAndCoversTheScore) {
    // A proportion is height divided by width, so these are portrait screens: 1024 / 768 is 1.33
    // and 1.7777 is 9:16.
    for (const double proportion : {1024.0 / 768.0, 1.5, 1.7777}) {
        SCOPED_TRACE(proportion);
        useProportion(proportion);
        selectRun(3);
        // The name has to be replaced before open(), because the panel is built with the screen
        // and takes its text from the selected song.
        Store::getInstance().selectedSong()->name = "Twinkle Twinkle Little Star";
        open();
        const auto& hud = screen->hud().songInfoHud;
        ASSERT_TRUE(hud);
        const auto& label = hud->songBox->label;
        EXPECT_EQ(label->text(), "TWINKLE TWINKLE LITTLE STAR");
        // The three checks belong together: the text has shrunk, has not gone below the smallest
        // size allowed, and was not shortened to get there.
        EXPECT_LT(label->drawnSize(), SongInfoBox::TEXT_SIZE);
        EXPECT_GE(label->drawnSize(), SongInfoBox::MIN_TEXT_SIZE);
        EXPECT_FALSE(label->elided());
        EXPECT_LE(label->contentBounds().width, SongInfoBox::TEXT_WIDTH + 1.0);
        // Card and pills are measured in the panel's own coordinates, so the comparison does not
        // depend on where the panel stands on the screen.
        const auto card = hud->background->boundsIn(hud.get());
        for (const auto& box : {hud->songBox, hud->instrumentBox, hud->scoreBox}) {
            const auto pill = box->boundsIn(hud.get());
            EXPECT_GE(pill.x, card.x + 1.0);
            EXPECT_LE(pill.x + pill.width, card.x + card.width - 1.0);
        }
        // The score is not part of the panel, so both are measured again in the screen's
        // coordinates before they are compared.
        const auto cardOnScreen = hud->background->boundsIn(screen.get());
        const auto score = screen->hud().scoreDisplay->boundsIn(screen.get());
        EXPECT_GT(score.y, cardOnScreen.y) << "the score's top is behind the card";
        screen.reset();
    }
}

// The score's digit pictures fill the display's spacing: centred 100 units apart (the game's spacing),
// neighbouring digits stand close, their strokes never touching, whatever the pair.
TEST_F(GameDisplayTest, ScoreDigitsFitTheirSpacing) {
    // Horizontal reach of a digit's strokes in display units, measured from the centre of its
    // picture; left is negative for strokes that begin left of the centre.
    struct Ink {
        double left;
        double right;
    };
    std::vector<Ink> inks;
    for (int digit = 0; digit <= 9; ++digit) {
        const auto picture = platform::PictureLibrary::getInstance().picture("keyrush.display.bmp.igscore" +
                                                                             std::to_string(digit));
        ASSERT_TRUE(picture);
        picture->prepare(2.0);
        const auto& pixels = picture->pixels();
        // Starting from an impossible range, first past the right edge and last before the left
        // one, makes a picture without strokes fail the ASSERT_GE below instead of yielding a
        // false width.
        int first = pixels.width;
        int last = -1;
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                // Each pixel takes four bytes with alpha as the fourth, hence * 4 + 3. An alpha of
                // 64 or less, about a quarter, is taken as a soft edge and not as stroke.
                if (pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4 + 3] > 64) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        ASSERT_GE(last, first) << digit;
        // In units from the digit's centre (the display centres each picture on its place).
        const double unit = 1.0 / picture->pixelsPerUnit();
        // The stroke ends at the right edge of its last pixel, hence last + 1. A picture 100 units
        // wide with 2 pixels per unit and strokes in columns 20 to 179 gives 20 * 0.5 - 50 = -40
        // and 180 * 0.5 - 50 = 40.
        inks.push_back({first * unit - picture->width() / 2.0, (last + 1) * unit - picture->width() / 2.0});
    }
    constexpr double spacing = 100.0;
    double widest = 0.0;
    // Both orders of a pair are tried, since a digit's left and right sides can differ: 17 and 71
    // leave different gaps.
    for (int a = 0; a <= 9; ++a) {
        for (int b = 0; b <= 9; ++b) {
            // Digit b stands one spacing to the right of digit a. If a reaches 40 to the right and
            // b 40 to the left, the gap is 100 - 40 - 40 = 20.
            const double gap =
                spacing + inks[static_cast<std::size_t>(b)].left - inks[static_cast<std::size_t>(a)].right;
            EXPECT_GE(gap, 4.0) << a << b;
            widest = std::max(widest, gap);
        }
    }
    for (int digit = 0; digit <= 9; ++digit) {
        if (digit == 1) {
            continue; // a one is narrow in any face
        }
        const auto& ink = inks[static_cast<std::size_t>(digit)];
        EXPECT_GE(ink.right - ink.left, 0.78 * spacing) << digit << " fills its place";
    }
    EXPECT_LE(widest, 56.0) << "no pair stands far apart, not even two ones";
}

} // namespace
} // namespace keyrush::test
