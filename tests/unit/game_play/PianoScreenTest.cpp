#include "GamePlayFixture.hpp"

#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "game/play/BonusTile.hpp"
#include "game/play/StarHud.hpp"
#include "game/play/Tile.hpp"

#include <cmath>
#include <set>

namespace keyrush::test {
namespace {

class PianoScreenTest : public GamePlayTest {
protected:
    // Runs the auto-played game until `done` holds (at most `limit` frames).
    template <class F> void runUntil(F done, int limit = 20000) {
        for (int i = 0; i < limit && !done(); ++i) {
            frames(1);
        }
    }
    void autoPlay() {
        screen->setShouldAutoPlay(true);
        screen->startGame();
    }
};

struct SpeedCase {
    double proportion;
    int tileHeight;
    double tileSpeed;
    double guideline;
};

TEST_F(PianoScreenTest, RowSpeedAndGuidelineFollowTheScreen) {
    const SpeedCase cases[] = {
        {1024.0 / 768.0, 256, 18.4, 1024.0 - 128.0},
        {1.5, 288, 20.7, 1024.0 - 288.0},
        // The speed follows the whole-unit row (341, not the screen's 341.3 quarter), so that a row
        // still takes one tick of the song: 18.4 * 341 / 256.
        {1.7777, 341, 18.4 * 341.0 / 256.0, 1024.0 - 1.5 * 341.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proportion);
        useProportion(c.proportion);
        selectRun(3);
        open();
        EXPECT_EQ(PianoScreen::TILE_HEIGHT, c.tileHeight);
        EXPECT_NEAR(screen->tileSpeed, c.tileSpeed, 0.01);
        EXPECT_DOUBLE_EQ(screen->guidelineY(), c.guideline);
        EXPECT_NEAR(screen->tileSpeed / c.tileHeight, 18.4 / 256.0, 1e-9);
        screen.reset();
    }
}

TEST_F(PianoScreenTest, ConstructionZeroesTheGameAndFillsTheScreenBeforeTheFirstFrame) {
    auto& store = Store::getInstance();
    store.gameScore = 9;
    store.gameCoins = 9;
    store.gameStars = 2;
    selectRun(20);
    open();
    EXPECT_EQ(store.gameScore, 0);
    EXPECT_EQ(store.gameCoins, 0);
    EXPECT_EQ(store.gameStars, 0);
    EXPECT_FALSE(screen->isEnabled);
    EXPECT_TRUE(screen->isScreenFilled());
    EXPECT_EQ(screen->board().pendingTiles.size(), screen->board().displayingTiles.size() - 1);
    EXPECT_DOUBLE_EQ(screen->board().bottomTick, -1.5);
    EXPECT_FALSE(screen->nextTile) << "no tile is chosen before the first frame";
}

TEST_F(PianoScreenTest, ATapOutsideTheStartTileDoesNotStart) {
    selectRun(5);
    open();
    platform::Event away(platform::Event::TOUCH_BEGIN);
    away.stageX = 600;
    away.stageY = 900;
    screen->onStartClick(away);
    EXPECT_FALSE(screen->isEnabled);
    platform::Event on(platform::Event::TOUCH_BEGIN);
    on.stageX = 96;
    on.stageY = 700;
    screen->onStartClick(on);
    EXPECT_TRUE(screen->isEnabled);
    EXPECT_DOUBLE_EQ(screen->hud().pauseButton->alpha(), 1.0);
}

TEST_F(PianoScreenTest, PressedTileLeavesTwoRowsDownUnpressedOneIsMissedOneRowDown) {
    selectRun(30);
    open();
    screen->startGame();
    frames(1);
    auto first = screen->nextTile;
    ASSERT_TRUE(first);
    screen->_onTilePress(first, 0);
    // Move the pressed tile to just past one row below the screen: still listed.
    while (first->y() <= 1024.0 + PianoScreen::TILE_HEIGHT + 1.0) {
        frames(1);
        if (screen->nextTile && screen->nextTile->y() >= screen->guidelineY()) {
            screen->_onTilePress(screen->nextTile, 0);
        }
    }
    EXPECT_TRUE(screen->isEnabled);
    EXPECT_NE(
        std::find(screen->board().displayingTiles.begin(), screen->board().displayingTiles.end(), first),
        screen->board().displayingTiles.end());
    while (first->y() <= 1024.0 + 2 * PianoScreen::TILE_HEIGHT) {
        frames(1);
        if (screen->nextTile && screen->nextTile->y() >= screen->guidelineY()) {
            screen->_onTilePress(screen->nextTile, 0);
        }
    }
    frames(1);
    EXPECT_EQ(
        std::find(screen->board().displayingTiles.begin(), screen->board().displayingTiles.end(), first),
        screen->board().displayingTiles.end());
    // Now leave the next tile alone: it is missed once its bottom edge passes one row below.
    auto missed = screen->nextTile;
    ASSERT_TRUE(missed);
    while (screen->isEnabled) {
        frames(1);
    }
    EXPECT_GT(missed->y(), 1024.0 + PianoScreen::TILE_HEIGHT);
    EXPECT_LT(missed->y(), 1024.0 + PianoScreen::TILE_HEIGHT + screen->tileSpeed + 1.0);
    // No video: the game ends after the failure display.
    frames(90);
    EXPECT_EQ(game->lost, 1);
}

TEST_F(PianoScreenTest, AutoPlayThroughTwoPassesPlaysEveryNoteInOrderAndSpeedsUp) {
    selectRun(12);
    open();
    autoPlay();
    const double firstSpeed = screen->tileSpeed;
    runUntil([&] { return screen->speedUps == 2; });
    ASSERT_EQ(screen->speedUps, 2);
    EXPECT_NEAR(screen->tileSpeed, firstSpeed * 1.21, 1e-9);
    ASSERT_GE(game->heard.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(game->heard[i], notes[i % 12].getSerial()) << i;
    }
    // Two completed passes: stars at the middle and the end of each.
    EXPECT_EQ(Store::getInstance().gameStars, 4);
    // Every coin tile pressed: 12 in the first stage, 2 each in the second.
    EXPECT_EQ(Store::getInstance().gameCoins, 12 + 24);
    EXPECT_EQ(game->lost, 0);
}

// Each bonus stage sets out the same five coin tiles again, hidden between stages.
TEST_F(PianoScreenTest, BonusStagesReuseTheirCoinTiles) {
    selectRun(12);
    open();
    const std::set<BonusTile*> made = [&] {
        std::set<BonusTile*> tiles;
        for (const auto& bonus : screen->bonusStage().bonusTiles) {
            tiles.insert(bonus.get());
        }
        return tiles;
    }();
    ASSERT_EQ(made.size(), static_cast<std::size_t>(PianoScreen::BONUS_TILES_AT_A_TIME));
    const auto coinTilesOnScreen = [&] {
        std::size_t count = 0;
        for (const auto& child : screen->children()) {
            count += dynamic_cast<BonusTile*>(child.get()) != nullptr ? 1 : 0;
        }
        return count;
    };
    autoPlay();
    for (const int pass : {1, 2, 3}) {
        runUntil([&] { return screen->isBonusStage; });
        ASSERT_TRUE(screen->isBonusStage) << pass;
        for (const auto& bonus : screen->bonusStage().bonusTiles) {
            EXPECT_TRUE(made.count(bonus.get())) << pass;
            EXPECT_TRUE(bonus->visible()) << pass;
        }
        runUntil([&] { return screen->speedUps == pass; });
        ASSERT_EQ(screen->speedUps, pass);
        EXPECT_EQ(coinTilesOnScreen(), made.size()) << pass;
        for (const auto& bonus : screen->bonusStage().spareBonusTiles) {
            EXPECT_TRUE(made.count(bonus.get())) << pass;
            EXPECT_FALSE(bonus->visible()) << pass;
            EXPECT_EQ(bonus->parent(), screen.get()) << pass;
        }
    }
    EXPECT_EQ(Store::getInstance().gameCoins, 12 + 24 + 36);
}

TEST_F(PianoScreenTest, FirstStarComesWithTheMiddleTileAndAPairGivesOnlyOne) {
    // Middle index of 5 tiles is 2, here a pair.
    selectSequence({{0, 1, {0.0}}, {1, 1, {0.0}}, {2, 1, {0.0, 0.5}}, {3, 1, {0.0}}, {4, 1, {0.0}}}, true);
    open();
    autoPlay();
    runUntil([&] { return screen->isBonusStage || Store::getInstance().gameStars > 0; });
    frames(2);
    EXPECT_EQ(Store::getInstance().gameStars, 1);
    EXPECT_TRUE(screen->revival().canRevive);
    runUntil([&] { return screen->isBonusStage; });
    EXPECT_EQ(Store::getInstance().gameStars, 2);
}

TEST_F(PianoScreenTest, FailureBeforeTheMiddleTileOffersNoRevival) {
    addVideoNetwork();
    setVideoReady(true);
    selectRun(30);
    open();
    screen->startGame();
    frames(1);
    ASSERT_TRUE(screen->nextTile);
    screen->onWrongTile(screen->nextTile, (screen->nextTile->lane + 1) % 4);
    EXPECT_FALSE(screen->isEnabled);
    EXPECT_TRUE(screen->hud().wrongHighlight->visible());
    frames(60);
    EXPECT_EQ(game->lost, 1);
    EXPECT_EQ(Store::getInstance().gameStars, 0);
    EXPECT_FALSE(
        halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>());
}

TEST_F(PianoScreenTest, ThreeRevivalsThenTheGameEnds) {
    addVideoNetwork();
    setVideoReady(true);
    selectRun(60);
    open();
    screen->startGame();
    frames(1);
    auto& ui = halcyon::StageUIController::getInstance();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // As after a middle tile or a bonus stage.
        screen->revival().canRevive = true;
        ASSERT_TRUE(screen->nextTile);
        auto failed = screen->nextTile;
        screen->onWrongTile(failed, (failed->lane + 1) % 4);
        frames(60);
        if (round == 3) {
            EXPECT_FALSE(ui.findComponentByClass<halcyon::TwoWayChoiceDialog>());
            EXPECT_EQ(game->lost, 1);
            break;
        }
        ASSERT_TRUE(ui.findComponentByClass<halcyon::TwoWayChoiceDialog>());
        EXPECT_EQ(game->lost, 0);
        ui.removeAllDialogs();
        screen->acceptRevival();
        EXPECT_EQ(network->shown, round + 1);
        screen->onVideoWatched();
        EXPECT_EQ(screen->revival().revives, round + 1);
        EXPECT_EQ(screen->nextTile, failed) << "the failed tile is played again";
        EXPECT_DOUBLE_EQ(failed->y(), 1024.0 - PianoScreen::TILE_HEIGHT);
        EXPECT_FALSE(screen->isEnabled);
        // A touch elsewhere does nothing; a touch on the tile resumes and presses it.
        platform::Event miss(platform::Event::MOUSE_UP);
        miss.stageX = failed->x() + 384.0 > 768 ? failed->x() - 384.0 : failed->x() + 384.0;
        miss.stageY = 200;
        stage->dispatchEvent(miss);
        EXPECT_FALSE(screen->isEnabled);
        platform::Event hit(platform::Event::MOUSE_UP);
        hit.stageX = failed->x();
        hit.stageY = failed->y() - 50;
        stage->dispatchEvent(hit);
        EXPECT_TRUE(screen->isEnabled);
        EXPECT_TRUE(failed->hasBeenPressed);
        frames(2);
    }
}

// A wrong tap while a long tile is held lets that tile go at the failure: it keeps the points a
// let-go would have given then, and once hidden by the revival it neither fills, sounds nor scores.
TEST_F(PianoScreenTest, RevivalAfterAHeldLongTileForgetsTheHeldTile) {
    addVideoNetwork();
    setVideoReady(true);
    // One-row, a four-row long tile with a note every half row, then one-row tiles.
    std::vector<TileShape> shapes{{0, 1, {0.0}}, {1, 4, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}}};
    for (int i = 0; i < 12; ++i) {
        shapes.push_back({5.0 + i, 1.0, {0.0}});
    }
    selectSequence(shapes);
    open();
    screen->startGame();
    frames(1);
    auto& store = Store::getInstance();
    auto first = screen->nextTile;
    ASSERT_TRUE(first);
    screen->_onTilePress(first, 0);
    runUntil([&] { return screen->nextTile && screen->nextTile->isLong(); }, 600);
    auto held = screen->nextTile;
    ASSERT_TRUE(held && held->isLong());
    runUntil([&] { return held->y() >= screen->guidelineY(); }, 600);
    screen->_onTilePress(held, 7);
    // Held for about two rows of its four.
    runUntil([&] { return held->filledParts >= 4; }, 600);
    ASSERT_FALSE(held->isDone);
    const int filledAtFailure = held->filledParts;
    const auto heardAtFailure = game->heard;
    ASSERT_GE(heardAtFailure.size(), 2u);

    screen->revival().canRevive = true;
    auto failed = screen->nextTile;
    ASSERT_TRUE(failed && failed != held);
    screen->onWrongTile(failed, (failed->lane + 1) % 4);
    const int pointsAtFailure = 1 + (1 + filledAtFailure / 4);
    EXPECT_FALSE(held->isPressed) << "let go at the failure";
    EXPECT_EQ(store.gameScore, pointsAtFailure);

    frames(60);
    halcyon::StageUIController::getInstance().removeAllDialogs();
    screen->acceptRevival();
    screen->onVideoWatched();
    EXPECT_TRUE(held->isHidden);
    EXPECT_EQ(screen->nextTile, failed);
    platform::Event hit(platform::Event::MOUSE_UP);
    hit.stageX = failed->x();
    hit.stageY = failed->y() - 50;
    stage->dispatchEvent(hit);
    ASSERT_TRUE(screen->isEnabled);
    // The rest of the song played tile by tile; the finger that held the long tile comes up late.
    for (int i = 0; i < 400 && screen->isEnabled; ++i) {
        frames(1);
        if (screen->nextTile && screen->nextTile->y() >= screen->guidelineY()) {
            screen->_onTilePress(screen->nextTile, 0);
        }
        if (i == 100) {
            screen->_onTileRelease(7);
        }
    }
    EXPECT_EQ(held->filledParts, filledAtFailure) << "a hidden tile does not fill";
    EXPECT_FALSE(held->isDone);
    // Heard: everything before the failure, then the one-row tiles in order, nothing of the long tile.
    std::vector<std::string> expected = heardAtFailure;
    const std::size_t firstOneRow = 1 + 8;
    for (std::size_t k = firstOneRow; k < notes.size() && expected.size() < game->heard.size(); ++k) {
        expected.push_back(notes[k].getSerial());
    }
    EXPECT_EQ(game->heard, expected);
    const int oneRowsPlayed = static_cast<int>(game->heard.size() - heardAtFailure.size());
    EXPECT_GE(oneRowsPlayed, 5);
    EXPECT_EQ(store.gameScore, pointsAtFailure + oneRowsPlayed);
}

TEST_F(PianoScreenTest, NotesAreDueWhenTheirRowCrossedTheGuidelineWithinTheFrame) {
    selectSequence({{0, 2, {0.0, 0.5, 1.0, 1.5}}, {2, 1, {0.0}}, {3, 1, {0.0}}});
    open();
    screen->startGame();
    frames(1);
    auto tile = screen->nextTile;
    ASSERT_TRUE(tile);
    screen->_onTilePress(tile, 0);
    // Where the tile stands now and how fast it moves give each half row's crossing time.
    const double y0 = tile->y();
    const double t0 = game->nowMs / 1000.0;
    const double perSecond = screen->tileSpeed * 60.0;
    frames(200);
    ASSERT_GE(game->dues.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const double rowY0 = y0 - k * 0.5 * PianoScreen::TILE_HEIGHT;
        const double crossing = t0 + (screen->guidelineY() - rowY0) / perSecond;
        ASSERT_TRUE(game->dues[static_cast<std::size_t>(k)]);
        EXPECT_NEAR(*game->dues[static_cast<std::size_t>(k)], crossing, 1e-9) << k;
    }
}

TEST_F(PianoScreenTest, RowsPlacedInLaterFramesStayOnOneGrid) {
    // Forty one-row tiles, far more than a screen: most are placed while the game runs, in
    // frames that moved the tiles past a half-row step by some fraction of a frame.
    selectRun(40);
    open();
    screen->setShouldAutoPlay(true);
    screen->startGame();
    const double rowSeconds = PianoScreen::TILE_HEIGHT / (screen->tileSpeed * 60.0);
    frames(900);
    ASSERT_GE(game->ticks.size(), 40u);
    ASSERT_TRUE(game->dues.front());
    const double first = *game->dues.front() - game->ticks.front() * rowSeconds;
    for (std::size_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(game->dues[i]);
        EXPECT_NEAR(*game->dues[i] - game->ticks[i] * rowSeconds, first, 1e-6) << "note " << i;
    }
}

TEST_F(PianoScreenTest, CoinTilesPayMoreInLaterStagesOncePerTile) {
    selectRun(4);
    open();
    screen->speedUps = 1;
    auto bonus = screen->bonusStage().bonusTiles.front();
    screen->_onBonusTilePress(bonus);
    screen->_onBonusTilePress(bonus);
    EXPECT_EQ(Store::getInstance().gameCoins, 2);
    EXPECT_TRUE(bonus->highlight->visible());
    EXPECT_DOUBLE_EQ(bonus->alpha(), 0.8);
}

TEST_F(PianoScreenTest, AnAutoPlayedGameEndsAfterTheSwitchsNumberOfTiles) {
    struct Case {
        int limit;
        int lost;
    };
    for (const Case c : {Case{0, 0}, Case{5, 1}}) {
        SCOPED_TRACE(c.limit);
        TearDown();
        SetUp();
        game->values.AUTO_PLAY_TILES_BEFORE_END = c.limit;
        selectRun(12);
        open();
        autoPlay();
        runUntil([&] { return game->lost > 0 || screen->speedUps > 0; }, 5000);
        EXPECT_EQ(game->lost, c.lost);
        if (c.lost > 0) {
            EXPECT_EQ(Store::getInstance().gameScore, c.limit) << "one point a pressed tile, then no more";
            EXPECT_FALSE(screen->isEnabled);
        }
    }
}

} // namespace
} // namespace keyrush::test
