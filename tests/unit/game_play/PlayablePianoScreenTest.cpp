/*
 * Feeds touches, mouse events and keys to a running game and checks which tile each one presses,
 * what it scores and whether it ends or pauses play. Nearly every test prepares a song, opens the
 * screen, starts it and runs one frame, since the next tile exists only after that frame. Input
 * goes in through touchBegan, touchEnded, onTouchBegin, onKeyDown or onKeyUp, and the result is
 * read from the tiles, the screen's enabled flag and the shared Store. A wrong tap shows up as the
 * screen becoming disabled, so many tests check that flag beside the tile's own state.
 */
#include "GamePlayFixture.hpp"

#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "game/play/Tile.hpp"
#include "platform/input/KeyCodes.hpp"

namespace keyrush::test {
namespace {

class PlayablePianoScreenTest : public GamePlayTest {
protected:
    // Opens a run of one-row tiles whose first song tile is on lane 1, started, next tile chosen.
    void openStarted(int tiles = 30) {
        // Song and draw are both set before open(), so the lane of the first song tile is the same
        // in each run; lane 1 has a neighbour on either side, which the hit-box test needs for its
        // offsets to the left and right.
        selectRun(tiles);
        game->draws = {0.1};
        open();
        screen->startGame();
        frames(1);
        ASSERT_TRUE(screen->nextTile);
    }
    // Index 0 is the tile due next and index 1 the row after it; at() throws if the list is too
    // short instead of reading past its end.
    [[nodiscard]] std::shared_ptr<Tile> pendingAt(std::size_t i) const {
        return screen->board().pendingTiles.at(i);
    }
    // A tile's y is its bottom edge and y grows downwards, so the middle lies half a height above
    // it.
    [[nodiscard]] static double middle(const Tile& t) { return t.y() - t.getHeight() / 2.0; }
};

// Four lanes share 768 units, so a lane reaches 96 units either side of its centre. An offset of
// 150 is thus 54 units inside the neighbouring lane and still counts for the tile, while 180 is a
// wrong tap. The screen is rebuilt for each offset because a press or a wrong tap uses up the
// state.
TEST_F(PlayablePianoScreenTest, WideHitBoxPressesAtOneHundredFiftyButNotOneHundredEighty) {
    const std::pair<double, bool> cases[] = {{150.0, true}, {-150.0, true}, {180.0, false}};
    for (const auto& [offset, presses] : cases) {
        SCOPED_TRACE(offset);
        openStarted();
        auto next = screen->nextTile;
        ASSERT_EQ(next->lane, 1);
        screen->touchBegan(1, next->x() + offset, middle(*next));
        EXPECT_EQ(next->hasBeenPressed, presses);
        EXPECT_EQ(screen->isEnabled, presses) << "a miss on the row is a wrong tap";
        if (!presses) {
            EXPECT_TRUE(screen->hud().wrongHighlight->visible());
        }
        screen.reset();
    }
}

// The first touch must be neither a press nor a wrong tap, as the second one needs the same tile
// still waiting in a running game. With a half row of 128 the touches lie 133 and 123 units below
// the bottom edge.
TEST_F(PlayablePianoScreenTest, BelowTheTileWithinHalfARowPressesFurtherDoesNothing) {
    openStarted();
    auto next = screen->nextTile;
    const double half = PianoScreen::HALF_TILE_HEIGHT;
    screen->touchBegan(1, next->x(), next->y() + half + 5.0);
    EXPECT_FALSE(next->hasBeenPressed);
    EXPECT_TRUE(screen->isEnabled);
    screen->touchBegan(1, next->x(), next->y() + half - 5.0);
    EXPECT_TRUE(next->hasBeenPressed);
}

TEST_F(PlayablePianoScreenTest, SkippedRowIsForgivenOnceEveryFifteenSecondsExceptOnAndroid) {
    for (const bool android : {false, true}) {
        SCOPED_TRACE(android);
        openStarted(60);
        screen->isAndroid = android;
        auto& store = Store::getInstance();
        // A normal tap, then the row after the next one at about the same height.
        auto first = screen->nextTile;
        screen->touchBegan(1, first->x(), middle(*first));
        const double tapY = middle(*first);
        for (int round = 0; round < 2; ++round) {
            auto skipped = pendingAt(0);
            auto tapped = pendingAt(1);
            // Waits until the row after the skipped one is within 40 units of the first tap's
            // height, so the tap looks like a player keeping the finger in place. A round moves
            // the tiles about two rows, 28 frames or roughly half a second, so the second skip
            // falls well within the 15 seconds.
            while (middle(*tapped) < tapY - 40.0) {
                frames(1);
            }
            const int before = store.gameScore;
            screen->touchBegan(1, tapped->x(), middle(*tapped));
            if (round == 0 || android) {
                EXPECT_TRUE(skipped->hasBeenPressed) << round;
                EXPECT_TRUE(tapped->hasBeenPressed) << round;
                EXPECT_EQ(store.gameScore, before + 1) << "the skipped tile scores nothing";
                EXPECT_TRUE(screen->isEnabled);
            } else {
                EXPECT_FALSE(screen->isEnabled) << "a second skip within 15 s is a wrong tap";
                EXPECT_FALSE(skipped->hasBeenPressed);
            }
        }
        screen.reset();
    }
}

// The two notes half a row apart become two one-row tiles linked through brother. Either may be
// pressed first, but the first must stay next until it is pressed itself. Each tile gives its own
// point, hence 2.
TEST_F(PlayablePianoScreenTest, SecondTileOfAPairFirstPressesItAndKeepsTheFirstNext) {
    selectSequence({{0, 1, {0.0, 0.5}}, {1, 1, {0.0}}, {2, 1, {0.0}}}, true);
    open();
    screen->startGame();
    frames(1);
    auto first = screen->nextTile;
    ASSERT_TRUE(first);
    auto twin = first->brother.lock();
    ASSERT_TRUE(twin);
    screen->touchBegan(2, twin->x(), middle(*twin));
    EXPECT_TRUE(twin->hasBeenPressed);
    EXPECT_FALSE(first->hasBeenPressed);
    EXPECT_EQ(screen->nextTile, first);
    screen->touchBegan(3, first->x(), middle(*first));
    EXPECT_TRUE(first->hasBeenPressed);
    EXPECT_EQ(Store::getInstance().gameScore, 2);
}

TEST_F(PlayablePianoScreenTest, GuidelineJumpsToFarTapsAndStaysAboveItsLowerLimit) {
    openStarted();
    auto next = screen->nextTile;
    // A tap more than two rows below the guideline jumps it to the tap.
    screen->guidelineY_ = -200.0;
    const double y = next->y() - 20.0;
    screen->touchBegan(1, next->x(), y);
    ASSERT_TRUE(next->hasBeenPressed);
    EXPECT_DOUBLE_EQ(screen->guidelineY(), y);

    // The next tile low on the screen: the jump is held at the 4:3 lower limit.
    auto low = screen->nextTile;
    // The tile can still be pressed here, because an unpressed tile is missed only once it is a
    // full row below the screen. The tap then lands at 1040 or lower, beyond the limit of 1024 -
    // 128 / 4 = 992 for a half row of 128, so the limit decides the result.
    while (low->y() < 1000.0) {
        frames(1);
    }
    screen->guidelineY_ = 300.0;
    screen->touchBegan(2, low->x(), low->y() + 40.0);
    ASSERT_TRUE(low->hasBeenPressed);
    EXPECT_DOUBLE_EQ(screen->guidelineY(), 1024.0 - PianoScreen::HALF_TILE_HEIGHT / 4.0);
}

TEST_F(PlayablePianoScreenTest, GuidelineFollowsTheNextTileOnSmallScreens) {
    openStarted();
    auto next = screen->nextTile;
    // The tile's bottom edge lies more than half a row below the guideline: it moves down.
    screen->guidelineY_ = next->y() - 200.0;
    const double before = screen->guidelineY();
    screen->touchBegan(1, next->x(), next->y() - 20.0);
    EXPECT_DOUBLE_EQ(screen->guidelineY(), before + PianoScreen::HALF_TILE_HEIGHT / 2.0);
}

TEST_F(PlayablePianoScreenTest, LiftingALongTileGivesItsPartialPointsExceptInTheBonusStage) {
    selectSequence({{0, 2, {0.0, 0.5, 1.0, 1.5}}, {2, 1, {0.0}}, {3, 1, {0.0}}});
    open();
    screen->startGame();
    frames(1);
    auto tile = screen->nextTile;
    ASSERT_TRUE(tile->isLong());
    screen->touchBegan(7, tile->x(), tile->y() - 10.0);
    ASSERT_TRUE(tile->isPressed);
    // Three parts and a bit: 1 + 3 / 4 -> 1 point.
    tile->update(PianoScreen::HALF_TILE_HEIGHT * 3.0);
    screen->touchEnded(7, tile->x(), tile->y());
    EXPECT_FALSE(tile->isPressed);
    EXPECT_EQ(Store::getInstance().gameScore, 1);

    // Building a new screen sets the score back to 0, so the point from the first half does not
    // reach the last check. The bonus flag is set only after the touch, which therefore presses
    // the tile as in normal play.
    screen.reset();
    selectSequence({{0, 2, {0.0}}, {2, 1, {0.0}}});
    open();
    screen->startGame();
    frames(1);
    tile = screen->nextTile;
    screen->touchBegan(7, tile->x(), tile->y() - 10.0);
    screen->isBonusStage = true;
    screen->touchEnded(7, tile->x(), tile->y());
    EXPECT_TRUE(tile->isPressed) << "a lift during the bonus stage is not seen";
    EXPECT_EQ(Store::getInstance().gameScore, 0);
}

// Pressing the button claims the touch but does not pause yet; the release decides. Sliding off
// cancels that press, so a new touchBegan is needed before the second release can pause.
TEST_F(PlayablePianoScreenTest, PauseButtonPausesOnlyWhenReleasedOnIt) {
    openStarted();
    auto& ui = halcyon::StageUIController::getInstance();
    const auto& button = *screen->hud().pauseButton;
    EXPECT_TRUE(screen->touchBegan(0, button.x(), button.y()));
    EXPECT_FALSE(screen->touchEnded(0, 500.0, 700.0));
    EXPECT_TRUE(screen->isEnabled);
    EXPECT_FALSE(ui.findComponentByClass<halcyon::PauseDialog>());
    EXPECT_TRUE(screen->touchBegan(0, button.x(), button.y()));
    EXPECT_TRUE(screen->touchEnded(0, button.x() + 5.0, button.y()));
    EXPECT_FALSE(screen->isEnabled);
    EXPECT_TRUE(ui.findComponentByClass<halcyon::PauseDialog>());
    EXPECT_DOUBLE_EQ(screen->lastTime, -1.0);
}

TEST_F(PlayablePianoScreenTest, FingerLiftedWhilePausedIsNotSeen) {
    selectSequence({{0, 2, {0.0}}, {2, 1, {0.0}}, {3, 1, {0.0}}});
    open();
    screen->startGame();
    frames(1);
    auto tile = screen->nextTile;
    screen->touchBegan(4, tile->x(), tile->y() - 10.0);
    screen->pauseGame();
    screen->touchEnded(4, tile->x(), tile->y());
    EXPECT_TRUE(tile->isPressed);
    screen->setEnabled(true);
    // With its release ignored, the tile keeps filling after the resume and earns its full length
    // of 2. Two rows take about 28 frames, so the limit of 200 only keeps a failing run from
    // looping forever.
    for (int i = 0; i < 200 && !tile->isDone; ++i) {
        frames(1);
    }
    EXPECT_TRUE(tile->isDone);
    EXPECT_EQ(Store::getInstance().gameScore, 2);
}

TEST_F(PlayablePianoScreenTest, OnePhysicalPressCountsOnceFromTouchAndMouse) {
    openStarted();
    auto next = screen->nextTile;
    auto after = pendingAt(1);
    // Near the top of the next tile: inside the box of the tile above it as well.
    const double y = next->y() - next->getHeight() + 6.0;
    platform::Event touch(platform::Event::TOUCH_BEGIN);
    touch.stageX = next->x();
    touch.stageY = y;
    touch.touchPointID = 3;
    touch.isPrimaryTouchPoint = true;
    screen->onTouchBegin(touch);
    platform::Event mouse(platform::Event::MOUSE_DOWN);
    mouse.stageX = next->x();
    mouse.stageY = y;
    screen->onTouchBegin(mouse);
    EXPECT_TRUE(next->hasBeenPressed);
    EXPECT_FALSE(after->hasBeenPressed) << "the mouse copy of the touch did not press again";
    EXPECT_TRUE(screen->isEnabled);
}

// The position of a key in "DFJK" is its lane. Adding 1 modulo 4 gives a key of a different lane
// whatever lane the following tile is on, so the second key is sure to be wrong.
TEST_F(PlayablePianoScreenTest, KeysPlayTheirLanes) {
    openStarted();
    auto next = screen->nextTile;
    platform::Event key(platform::Event::KEY_DOWN);
    key.keyCode = 'F'; // lane 1
    screen->onKeyDown(key);
    EXPECT_TRUE(next->hasBeenPressed);
    auto following = screen->nextTile;
    ASSERT_TRUE(following);
    const char* keys = "DFJK";
    key.keyCode = keys[(following->lane + 1) % 4];
    screen->onKeyDown(key);
    EXPECT_FALSE(screen->isEnabled) << "a key of another lane is a wrong tap";
}

TEST_F(PlayablePianoScreenTest, HeldKeyHoldsALongTileUntilItsRelease) {
    selectSequence({{0, 2, {0.0, 0.5, 1.0, 1.5}}, {2, 1, {0.0}}, {3, 1, {0.0}}});
    open();
    platform::Event space(platform::Event::KEY_DOWN);
    space.keyCode = platform::KeyCodes::SPACE;
    ASSERT_TRUE(screen->isWaitingForStart());
    screen->onKeyDown(space);
    EXPECT_FALSE(screen->isWaitingForStart()) << "Space taps the start tile";
    EXPECT_TRUE(screen->isEnabled);
    frames(1);
    auto tile = screen->nextTile;
    ASSERT_TRUE(tile->isLong());
    const char* keys = "DFJK";
    platform::Event down(platform::Event::KEY_DOWN);
    down.keyCode = keys[tile->lane];
    screen->onKeyDown(down);
    ASSERT_TRUE(tile->isPressed);
    screen->onKeyDown(down); // a second down of a held key is not a second tap
    EXPECT_TRUE(screen->isEnabled);
    // The key lands in the middle of the bottom half row, which fills from there.
    tile->update(PianoScreen::HALF_TILE_HEIGHT * 2.5);
    platform::Event up(platform::Event::KEY_UP);
    up.keyCode = down.keyCode;
    screen->onKeyUp(up);
    EXPECT_FALSE(tile->isPressed);
    EXPECT_EQ(Store::getInstance().gameScore, 1) << "let go after three parts";

    platform::Event escape(platform::Event::KEY_DOWN);
    escape.keyCode = platform::KeyCodes::ESCAPE;
    screen->onKeyDown(escape);
    EXPECT_FALSE(screen->isEnabled) << "Escape pauses";
}

} // namespace
} // namespace keyrush::test
