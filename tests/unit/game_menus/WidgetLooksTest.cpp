// The looks of the menus' small widgets: which look takes taps, which picture a currency
// shows, and the inner mark of the sound and notification icons.
#include "MenuHarness.hpp"

#include "game/config/Price.hpp"
#include "game/menus/ItemIcon.hpp"
#include "game/songlist/InfoIcon.hpp"
#include "game/songlist/InstrumentIcon.hpp"
#include "game/songlist/LongButton.hpp"
#include "game/songlist/MusicIcon.hpp"
#include "game/songlist/ShortButton.hpp"
#include "game/songlist/SongNumberIndicator.hpp"
#include "platform/display/Snapshot.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <functional>

namespace keyrush::testing {
namespace {

using WidgetLooksTest = MenuHarness;

// One button goes through the whole table in order. Each look that refuses taps is followed by one
// that takes them, so the test also catches a button that stays disabled after leaving GREY, LABEL
// or GREY_BUY.
TEST_F(WidgetLooksTest, AShortButtonTakesTapsExceptInItsGreyAndLabelLooks) {
    struct Case {
        int look;
        bool takesTaps;
    };
    const Case cases[] = {{ShortButton::VIDEO_PROMO, true}, {ShortButton::PROMO, true},
                          {ShortButton::GREY, false},       {ShortButton::DEFAULT, true},
                          {ShortButton::LABEL, false},      {ShortButton::BUY, true},
                          {ShortButton::GREY_BUY, false},   {ShortButton::DEFAULT, true}};
    ShortButton button;
    // A new button has to start in DEFAULT and take taps before any look is set, since setFrame is
    // what the table checks.
    EXPECT_EQ(button.frame(), ShortButton::DEFAULT);
    EXPECT_TRUE(button.mouseEnabled());
    for (const auto& c : cases) {
        button.setFrame(c.look);
        EXPECT_EQ(button.frame(), c.look);
        EXPECT_EQ(button.mouseEnabled(), c.takesTaps) << "look " << c.look;
    }
}

// Unlike ShortButton, a LongButton keeps its mouse input in every look from DEFAULT to LABEL, so a
// caller that wants one to ignore taps cannot rely on the look alone.
TEST_F(WidgetLooksTest, ALongButtonInAGreyLookStillTakesTaps) {
    LongButton button;
    EXPECT_EQ(button.frame(), LongButton::DEFAULT);
    // Walks the looks as consecutive frame numbers, so DEFAULT has to stay the lowest and LABEL
    // the highest for the loop to reach them all.
    for (int look = LongButton::DEFAULT; look <= LongButton::LABEL; ++look) {
        button.setFrame(look);
        EXPECT_EQ(button.frame(), look);
        EXPECT_TRUE(button.mouseEnabled()) << "look " << look;
    }
    // After all those look changes the button must still be at its original scale, so setFrame may
    // not leave a resize behind.
    EXPECT_DOUBLE_EQ(button.originalScaleX, button.scaleX());
}

TEST_F(WidgetLooksTest, AnItemIconShowsThePictureOfEachPriceCurrency) {
    struct Case {
        int currency;
        int look;
    };
    const Case cases[] = {{Price::CURRENCY_TYPE_COIN, ItemIcon::COIN},
                          {Price::CURRENCY_TYPE_NOTE, ItemIcon::NOTE},
                          {Price::CURRENCY_TYPE_STAR, ItemIcon::STAR},
                          {Price::CURRENCY_TYPE_VIDEO, ItemIcon::VIDEO}};
    for (const auto& c : cases) {
        // A new icon for each currency, so a setCurrency that does nothing cannot pass on the
        // picture left by the previous case.
        ItemIcon icon;
        icon.setCurrency(c.currency);
        EXPECT_EQ(icon.frame(), c.look) << "currency " << c.currency;
    }
    LongButton button;
    // The label shows what is left of the price: a price of 4 with 1 already counted gives 4 - 1 =
    // 3, hence "x 3". The icon must follow the price's currency without a separate setCurrency
    // call.
    button.initWithPrice(Price(Price::CURRENCY_TYPE_VIDEO, 4), 1);
    EXPECT_EQ(button.icon->frame(), ItemIcon::VIDEO);
    EXPECT_EQ(button.label->text(), "x 3");
}

// The inner mark is a clip of its own inside the icon, with its own frame and visibility. It shows
// for SOUND and NOTIFICATIONS, and is hidden for FREE and STAR.
TEST_F(WidgetLooksTest, TheInnerMarkOfAnInfoIconGoesBackToOnWheneverTheLookIsSet) {
    InfoIcon icon;
    EXPECT_EQ(icon.frame(), InfoIcon::FREE);
    EXPECT_FALSE(icon.innerIcon->visible());
    icon.setFrame(InfoIcon::SOUND);
    EXPECT_TRUE(icon.innerIcon->visible());
    // The mark is turned off by hand and the same look is then set again. A setFrame that returned
    // early on an unchanged look would leave the mark at INNER_OFF.
    icon.innerIcon->gotoAndStop(InfoIcon::INNER_OFF);
    icon.setFrame(InfoIcon::SOUND);
    EXPECT_EQ(icon.innerIcon->frame(), InfoIcon::INNER_ON) << "the same look set again";
    icon.innerIcon->gotoAndStop(InfoIcon::INNER_OFF);
    icon.setFrame(InfoIcon::NOTIFICATIONS);
    EXPECT_EQ(icon.innerIcon->frame(), InfoIcon::INNER_ON);
    icon.setFrame(InfoIcon::STAR);
    EXPECT_FALSE(icon.innerIcon->visible());
    // Pins the number of frames; the sheet drawn in the last test has the same number of columns,
    // so a new look needs a wider sheet too.
    EXPECT_EQ(icon.totalFrames(), 11);
}

// The same indicator is used for both states, so locking has to hide a label that was visible a
// moment ago, whatever number is passed along with the lock.
TEST_F(WidgetLooksTest, ASongNumberIndicatorShowsTheNumberOrThePadlock) {
    SongNumberIndicator indicator;
    indicator.setup(false, 42);
    EXPECT_EQ(indicator.frame(), SongNumberIndicator::NUMBER);
    EXPECT_EQ(indicator.label->text(), "42");
    EXPECT_TRUE(indicator.label->visible());
    indicator.setup(true, 7);
    EXPECT_EQ(indicator.frame(), SongNumberIndicator::LOCKED);
    EXPECT_FALSE(indicator.label->visible());
}

// Every look of every widget drawn once, at the phone scale: each shows art of its own (no look
// is blank or the same picture as another of its widget). The sheet is kept for people to look at.
TEST_F(WidgetLooksTest, EveryLookOfEveryWidgetShowsItsOwnArt) {
    resize(1080, 1920);
    // Read after the resize, so the snapshots and the sheet both use the scale that belongs to the
    // 1080 by 1920 stage.
    const double scale = stage->displayScale();
    // Describes one row of the sheet. Looks run from 1 to the count given here, and make builds a
    // fresh widget already standing in the look asked for, so no look inherits state from another.
    struct Widget {
        const char* name;
        int looks;
        std::function<std::shared_ptr<platform::Clip>(int)> make;
    };
    const std::vector<Widget> widgets = {
        {"LongButton", 7,
         [](int look) {
             auto b = std::make_shared<LongButton>();
             b->setFrame(look);
             b->setText("PLAY");
             return b;
         }},
        {"ShortButton", 7,
         [](int look) {
             auto b = std::make_shared<ShortButton>();
             b->setFrame(look);
             b->label->setText("GO");
             return b;
         }},
        {"InfoIcon", InfoIcon::LOOKS,
         [](int look) {
             auto i = std::make_shared<InfoIcon>();
             i->setFrame(look);
             return i;
         }},
        {"InstrumentIcon", InstrumentIcon::LOOKS,
         [](int look) {
             auto i = std::make_shared<InstrumentIcon>();
             i->gotoAndStop(look);
             return i;
         }},
        {"MusicIcon", MusicIcon::LOOKS,
         [](int look) {
             auto i = std::make_shared<MusicIcon>();
             i->gotoAndStop(look);
             return i;
         }},
        {"SongNumberIndicator", 2,
         [](int look) {
             auto i = std::make_shared<SongNumberIndicator>();
             i->setup(look == SongNumberIndicator::LOCKED, 12);
             return i;
         }},
    };
    platform::PixelImage sheet;
    // The sheet is a grid of cells 260 wide and 120 high before scaling, with 11 columns and one
    // row per widget. Six widgets at scale 1 would give 2860 by 720 pixels.
    sheet.width = static_cast<int>(std::ceil(11 * 260 * scale));
    sheet.height = static_cast<int>(std::ceil(widgets.size() * 120 * scale));
    // Every byte starts at 255, which makes the background opaque white.
    sheet.rgba.assign(sheet.stride() * static_cast<std::size_t>(sheet.height), 255);
    for (std::size_t w = 0; w < widgets.size(); ++w) {
        std::vector<platform::PixelImage> shots;
        for (int look = 1; look <= widgets[w].looks; ++look) {
            // Held in a container, so the widget is drawn at the size it is placed at.
            auto holder = std::make_shared<platform::Container>();
            holder->addChild(widgets[w].make(look));
            shots.push_back(platform::Snapshot::ofObject(*holder, scale));
            const auto& shot = shots.back();
            int painted = 0;
            // Starts at byte 3 and steps by 4 to read just the alpha of each RGBA pixel, counting
            // those more than about half opaque. A look needs over 100 of them, so a few stray
            // faint pixels do not count as art.
            for (std::size_t i = 3; i < shot.rgba.size(); i += 4) {
                painted += shot.rgba[i] > 128 ? 1 : 0;
            }
            EXPECT_GT(painted, 100) << widgets[w].name << " look " << look << " shows nothing";
            // Onto the sheet, row w, column look.
            const int ox = static_cast<int>((look - 1) * 260 * scale);
            // Offsets are cut to whole pixels. At scale 1, the third widget (w = 2) starts at y =
            // 240 and its look 3 at x = 520.
            const int oy = static_cast<int>(w * 120 * scale);
            // Both loops stop at the edge of the sheet as well as of the shot, so art larger than
            // the space left is cropped instead of being written past the buffer.
            for (int y = 0; y < shot.height && oy + y < sheet.height; ++y) {
                for (int x = 0; x < shot.width && ox + x < sheet.width; ++x) {
                    const auto* src = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
                    auto* dst = &sheet.rgba[(static_cast<std::size_t>(oy + y) * sheet.width + ox + x) * 4];
                    for (int k = 0; k < 3; ++k) {
                        // Draws the shot over the sheet, taking its colours as already multiplied
                        // by alpha. A value of 100 with alpha 128 on white gives 100 + 255 * 127 /
                        // 255 = 227. Alpha is left out of the loop, so the sheet stays opaque.
                        dst[k] = static_cast<std::uint8_t>(src[k] + dst[k] * (255 - src[3]) / 255);
                    }
                }
            }
        }
        // Compares each pair of looks once, so 7 looks make 21 comparisons. Index 0 holds look 1,
        // which is why the message adds 1 to both.
        for (std::size_t a = 0; a < shots.size(); ++a) {
            for (std::size_t b = a + 1; b < shots.size(); ++b) {
                // Sizes are compared as well as bytes, because two pictures of different shape can
                // hold equal byte sequences.
                const bool same = shots[a].width == shots[b].width && shots[a].height == shots[b].height &&
                                  shots[a].rgba == shots[b].rgba;
                EXPECT_FALSE(same) << widgets[w].name << " looks " << a + 1 << " and " << b + 1
                                   << " are the same";
            }
        }
    }
    screenshot_pixels::keep(sheet, "widget_looks", 1080, 1920);
}

} // namespace
} // namespace keyrush::testing
