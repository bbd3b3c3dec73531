/*
 * Builds the display around the rows and places it from the viewport. The paper lies at the back,
 * the red failure mark just under the interface layer, and the song's card is added last, above
 * them. build has to run before the methods that place, show or move these parts, as it creates
 * them. relayout repeats the placing for a new window shape and moves the card and a visible
 * failure mark with the rows. The card exists until it has scrolled off the board, so songInfoHud
 * is null from then on.
 */
#include "game/play/GameHud.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/tweens/Animations.hpp"
#include "game/config/UISounds.hpp"
#include "game/play/CoinBox.hpp"
#include "game/play/ScoreDisplay.hpp"
#include "game/play/SongInfoHud.hpp"
#include "game/play/StarHud.hpp"
#include "game/play/TileGeometry.hpp"
#include "game/progress/PersistentData.hpp"

#include <algorithm>
#include <cmath>

namespace keyrush {

namespace {
// The y of the upper edge of the visible area: an extra height of 100 and an offset of 50 give
// -150, above the design area's zero.
double visibleTop() {
    const auto& v = halcyon::ViewPort::getInstance();
    return -(v.getExtraHeight() + v.getOffsetHeight());
}
} // namespace

GameHud::SongCard GameHud::cardOf(const std::string& song, const std::optional<Instrument>& instrument) {
    SongCard card;
    card.song = song;
    if (instrument) {
        card.instrument = instrument->name;
        // The record stays at zero points and zero stars without an instrument, without a store,
        // or when the store has no status for this song and instrument.
        if (PersistentData::hasInstance()) {
            if (const auto status = PersistentData::getInstance().getSongStatus(song, instrument->id)) {
                card.bestScore = status->bestScore();
                card.stars = status->stars();
            }
        }
    }
    for (auto* s : {&card.song, &card.instrument}) {
        // The lambda takes an unsigned char because std::toupper is undefined for negative values,
        // which a plain char can hold. It works byte by byte, so it does not convert letters
        // stored as several bytes.
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::toupper(c); });
    }
    return card;
}

void GameHud::prepareSounds() {
    if (auto& effects = halcyon::AudioPool::getInstance(); effects.output()) {
        for (const char* effect : {UISounds::APPLAUSE, UISounds::NEW_STAR, UISounds::FASTER,
                                   UISounds::BRIGHT_REVEAL, UISounds::LOSE}) {
            effects.cacheEffect(effect);
        }
        effects.cacheEffect(UISounds::BONUS, 4);
    }
}

void GameHud::buildPaper(platform::Container& screen) {
    const auto& viewPort = halcyon::ViewPort::getInstance();
    const double height = TileGeometry::SCREEN_BOTTOM - visibleTop();
    // The strip is 15 units tall; repeating it is the same as stretching a strip copy
    // per 15 units, so draw the paper and its strips as one repeated picture.
    auto strip = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoBackground");
    const auto b = strip->contentBounds();
    auto sheet = std::make_shared<platform::Container>();
    // Rounded up so the strips reach the bottom edge: a height of 1024 needs 69 of them, covering
    // 1035 units.
    const int copies = static_cast<int>(std::ceil(height / 15.0));
    // One picture of the paper colour behind the strips.
    auto fill = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoPaper");
    const auto fb = fill->contentBounds();
    // A window wider than the board shows its paper at both sides too.
    const double width = viewPort.getScreenWidth();
    // A picture with no size keeps the scale 1 instead of dividing by zero; the strips below do
    // the same.
    fill->setScaleX(fb.width > 0 ? width / fb.width : 1.0);
    fill->setScaleY(fb.height > 0 ? height / fb.height : 1.0);
    sheet->addChild(fill);
    for (int i = 0; i < copies; ++i) {
        auto copy = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoBackground");
        copy->setScaleX(b.width > 0 ? 768.0 / b.width : 1.0);
        // The sheet itself starts at the left edge of the screen, so the strip is shifted back:
        // with that edge at -100 it sits at 100 in the sheet, which is x 0 on the board.
        copy->setX(-viewPort.getScreenLeft()); // the lanes' lines stay on the board
        copy->setScaleY(b.height > 0 ? 15.0 / b.height : 1.0);
        copy->setY(i * 15.0);
        sheet->addChild(copy);
    }
    sheet->setPosition(viewPort.getScreenLeft(), visibleTop());
    sheet->setMouseChildren(false);
    sheet->setMouseEnabled(false);
    // The old paper has to go before the new one is added at index 0, or each relayout would leave
    // another sheet behind.
    if (paper) {
        screen.removeChild(paper);
    }
    screen.addChildAt(sheet, 0);
    paper = sheet;
    background = fill;
}

void GameHud::build(platform::Container& screen, const TileGeometry& rows, const SongCard& card) {
    buildPaper(screen);
    interfaceLayer = screen.addChild(std::make_shared<platform::Container>());
    interfaceLayer->setMouseChildren(false);
    interfaceLayer->setMouseEnabled(false);

    wrongHighlight = std::make_shared<platform::Container>();
    auto red =
        wrongHighlight->addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.WrongHighlight"));
    red->setName("body");
    wrongHighlight->setVisible(false);
    // Inserting at the interface layer's own index pushes that layer up by one, which leaves the
    // mark directly below it.
    screen.addChildAt(wrongHighlight, screen.getChildIndex(interfaceLayer));

    scoreDisplay = interfaceLayer->addChild(std::make_shared<ScoreDisplay>(100, ScoreDisplay::ALIGN_CENTER));
    scoreDisplay->setScore(0);
    starHud = interfaceLayer->addChild(std::make_shared<StarHud>());
    starHud->setVisible(false);
    fasterLabel = interfaceLayer->addChild(std::make_shared<platform::Container>());
    fasterLabel->addChild(platform::Bitmap::centredOnOrigin("keyrush.display.bmp.FasterLabel"));
    fasterLabel->setVisible(false);
    pauseButton = interfaceLayer->addChild(std::make_shared<halcyon::RoundButton>());
    pauseButton->setup(halcyon::RoundButton::ICON_PAUSE);
    pauseButton->setAlpha(0.5);
    coinBox = interfaceLayer->addChild(std::make_shared<CoinBox>());
    // Starts at the same place left of the board that slideCoinBox slides it back to.
    coinBox->setX(-110.0);
    coinBox->setVisible(false);
    layOutInterface();

    songInfoHud = screen.addChild(std::make_shared<SongInfoHud>());
    // Above the start row, whatever the screen's height.
    songInfoHud->setPosition(384.0, TileGeometry::SCREEN_BOTTOM - 2.0 * rows.tileHeight - 24.0 -
                                        songInfoHud->panelHeight());
    // Needs both the interface and the card in place, since it measures from the score's position
    // to the card's.
    extendCard();
    songInfoHud->setSong(card.song);
    songInfoHud->setInstrument(card.instrument);
    songInfoHud->setScore(card.bestScore);
    songInfoHud->starHud->setValue(card.stars);
}

void GameHud::layOutInterface() {
    const auto& viewPort = halcyon::ViewPort::getInstance();
    const double e = viewPort.getExtraHeight();
    const double o = viewPort.getOffsetHeight();
    const double p = viewPort.proportion();
    // The score comes first because the stars and the "faster" label hang from its y; likewise the
    // coin count hangs from the pause button.
    scoreDisplay->setPosition(369.0, 50.0 - e - o / 2.0 + 66.0);
    // The scale follows the screen's proportion up to a cap: 1.42 gives 0.8, while 1.775 would
    // give 1 and is held at 0.9. The stars' scale below has no such cap.
    scoreDisplay->setScale(std::min(p / 1.775, 0.9));
    starHud->setPosition(384.0, scoreDisplay->y() + 170.0 * p / 1.775);
    starHud->setScale(p / 1.775);
    fasterLabel->setPosition(384.0, scoreDisplay->y() + 180.0 * p / 1.775);
    fasterLabel->setScale(scoreDisplay->scaleX() + 0.4);
    // Editor position: the top-left corner of the 4:3 design area.
    pauseButton->setPosition(84.0 - 30.0 * (p - 1.333333), 84.0 - (e + o / 1.3) + 30.0 * (p - 1.333333));
    pauseButton->setScale(viewPort.relativeProportion());
    pauseButton->targetScale = pauseButton->scaleX();
    coinBox->setY(pauseButton->y() + 50.0 + 60.0);
}

void GameHud::extendCard() {
    // On a tall screen the score sits higher than the card's top: the card covers it until it scrolls away.
    const double scoreTop = scoreDisplay->y() - 66.0 * scoreDisplay->scaleY() - 12.0;
    // The score's top is turned into a distance from the card's own y, negative when the score is
    // higher.
    songInfoHud->extendUpTo(scoreTop - songInfoHud->y());
}

void GameHud::relayout(platform::Container& screen, const std::function<double(double)>& moveY) {
    buildPaper(screen);
    layOutInterface();
    if (songInfoHud) {
        // It scrolls with the rows (and covers the score only as built).
        songInfoHud->setY(moveY(songInfoHud->y()));
    }
    // A hidden mark can be left where it is, because showFailure sets its y before it is seen
    // again.
    if (wrongHighlight->visible()) {
        wrongHighlight->setY(moveY(wrongHighlight->y()));
    }
}

void GameHud::moveBelowInterface(platform::Container& screen,
                                 const std::shared_ptr<platform::DisplayObject>& object) const {
    // Does nothing before build has made the layer, or for an object that is not on the screen.
    if (!interfaceLayer || !screen.contains(object.get())) {
        return;
    }
    const int own = screen.getChildIndex(object);
    const int ui = screen.getChildIndex(interfaceLayer);
    // Taking the object out from under the layer moves the layer down by one. With the object at 2
    // and the layer at 5 the target is 4, and the layer ends at 5 again; an object at 7 goes to 5
    // and pushes the layer to 6.
    screen.setChildIndex(object, own < ui ? ui - 1 : ui);
}

void GameHud::showFailure(platform::Container& screen, double y, double drawnHeight) {
    wrongHighlight->setVisible(true);
    pauseButton->setAlpha(0.6);
    moveBelowInterface(screen, wrongHighlight);
    wrongHighlight->setY(y);
    auto body = wrongHighlight->getChildByName("body");
    const auto b = body->contentBounds();
    body->setScaleX(b.width > 0 ? TileGeometry::TILE_WIDTH / b.width : 1.0);
    body->setScaleY(b.height > 0 ? drawnHeight / b.height : 1.0);
    // The mark's origin is the middle of its bottom edge, as with the tiles, so the picture is
    // moved half a width left and its full height up. Only y is set here; x stays as it was.
    body->setPosition(-TileGeometry::TILE_WIDTH / 2.0, -drawnHeight);
}

void GameHud::slideCoinBox(bool in) {
    using A = halcyon::Animations;
    if (in) {
        coinBox->setVisible(true);
    }
    // Sliding out leaves the box visible, just moved to the left of the board.
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(coinBox), 0.2,
                   {{A::x(), in ? 110.0 : -110.0}});
}

void GameHud::blinkFasterLabel() {
    using A = halcyon::Animations;
    fasterLabel->setVisible(true);
    auto seq = A::engine().sequence(std::static_pointer_cast<platform::DisplayObject>(fasterLabel));
    // The queued steps hold the label weakly, so a blink still running does not keep it alive
    // after the screen has gone.
    std::weak_ptr<platform::Container> label = fasterLabel;
    // The number of toggles has to be odd: the label starts visible, and seven changes leave it
    // hidden.
    for (int i = 0; i < 7; ++i) {
        seq.wait(0.075).call([label] {
            if (auto l = label.lock()) {
                l->setVisible(!l->visible());
            }
        });
    }
    seq.start();
}

void GameHud::scrollCard(platform::Container& screen, double movement) {
    if (!songInfoHud) {
        return;
    }
    songInfoHud->setY(songInfoHud->y() + movement);
    if (songInfoHud->y() > TileGeometry::SCREEN_BOTTOM + songInfoHud->panelHeight()) {
        screen.removeChild(songInfoHud);
        // The empty pointer is what tells scrollCard and relayout that there is no card left to
        // move.
        songInfoHud.reset();
    }
}

} // namespace keyrush
