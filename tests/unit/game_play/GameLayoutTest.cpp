/*
 * Checks that each game keeps its own row geometry, and that a game laid out again while it runs
 * goes on as if nothing had happened. Games are opened through the fixture and stepped frame by
 * frame; the screen shape is changed on the view port, and the next build or relayout() picks it
 * up. Two tests cover neighbours of the layout: the tile pool after its screen is destroyed, and
 * the lane chooser on its own source of draws.
 */
#include "GamePlayFixture.hpp"

#include "game/play/BonusTile.hpp"
#include "game/play/LaneChooser.hpp"
#include "game/play/Tile.hpp"
#include "game/play/TilePool.hpp"

#include <cmath>

namespace keyrush::test {
namespace {

class GameLayoutTest : public GamePlayTest {
protected:
    // One-row tiles with a two-row tile of four notes every fifth row.
    void selectMixedRun(int rows) {
        std::vector<TileShape> shapes;
        double start = 0.0;
        for (int i = 0; i < rows; ++i) {
            // Rows 0 to 3 start at ticks 0 to 3, row 4 starts at 4 and lasts two, so row 5 starts
            // at 6. Sixty rows make 48 tiles of one note and 12 of four, 96 notes in all.
            if (i % 5 == 4) {
                shapes.push_back({start, 2.0, {0.0, 0.5, 1.0, 1.5}});
                start += 2.0;
            } else {
                shapes.push_back({start, 1.0, {0.0}});
                start += 1.0;
            }
        }
        selectSequence(shapes);
    }

    // Every song tile on the board is as tall as its rows on this game's geometry, and the
    // rows reach above the visible top.
    void expectRowsOf(const PianoScreen& s, int tileHeight) {
        EXPECT_EQ(s.geometry().tileHeight, tileHeight);
        EXPECT_EQ(s.geometry().halfTileHeight, tileHeight / 2);
        for (const auto& e : s.board().displayingTiles) {
            if (auto tile = PianoScreen::asTile(e)) {
                // Each middle part adds half a row, in whole units: with rows of 341 the half is
                // 170, so a tile with one middle part is 511 tall.
                EXPECT_DOUBLE_EQ(tile->getHeight(), tileHeight + tile->middleCount() * (tileHeight / 2))
                    << "tile " << tile->uniqueId;
            }
        }
        EXPECT_TRUE(s.isScreenFilled());
    }
};

TEST_F(GameLayoutTest, AGameBuiltAfterAnotherLeavesTheFirstOnesRowsAndSettingsAlone) {
    // The first game on a 3:4 screen with pairs allowed, the second on 9:16 without.
    selectRun(12, true);
    auto first = open();
    const double firstStart = first->board().displayingTiles.front()->y();
    useProportion(1.7777);
    selectRun(12, false);
    // Built by hand and not through open(), so that the fixture's screen stays the first game.
    auto second = std::make_shared<PlayablePianoScreen>(*game);
    game->addChild(second);
    second->onEnter();

    // The row is a quarter of the visible height, rounded down, where the width is 768 units: 768
    // * 1.7777 / 4 is 341.3.
    EXPECT_EQ(PianoScreen::TILE_HEIGHT, 341) << "the class-wide names answer the game built last";
    EXPECT_FALSE(PianoScreen::ALLOW_PARALLEL_TILES);
    EXPECT_DOUBLE_EQ(Tile::HEIGHT_TOLERANCE, second->geometry().heightTolerance);
    expectRowsOf(*second, 341);

    // From here on the first game must still answer with its own values, although the class-wide
    // names now give those of the second.
    expectRowsOf(*first, 256);
    EXPECT_TRUE(first->allowParallelTiles());
    EXPECT_NEAR(first->geometry().visibleTop, 0.0, 0.01);
    EXPECT_DOUBLE_EQ(first->geometry().heightTolerance, 3 * first->tileSpeed);
    EXPECT_DOUBLE_EQ(first->board().displayingTiles.front()->y(), firstStart);
    // A tile of the first game hit-tests and shows its parts by its own rows.
    const auto tile = PianoScreen::asTile(first->board().displayingTiles.at(1));
    ASSERT_TRUE(tile);
    // Half of a 256 row is 128, so a point 127 away from the tile's y hits and one 129 away
    // misses. The second game's half row is 170.
    EXPECT_TRUE(first->_checkCollisionWithTile(*tile, 256.0, tile->x(), tile->y() + 127.0));
    EXPECT_FALSE(first->_checkCollisionWithTile(*tile, 256.0, tile->x(), tile->y() + 129.0));
    second.reset();
}

// One change of screen size. The frame is counted from the start of the game, not from the
// previous change, and tileHeight is the row expected afterwards.
struct Resize {
    int frame;
    int width;
    int height;
    int tileHeight;
};

TEST_F(GameLayoutTest, AGameLaidOutAgainInPlayKeepsItsNotesOnTimeAtTheNewRowHeight) {
    // Left alone: the due time of every note.
    selectMixedRun(60);
    open();
    screen->setShouldAutoPlay(true);
    screen->startGame();
    frames(700);
    // These are copies, since the second run below starts with a new game object.
    const auto heardAlone = game->heard;
    const auto duesAlone = game->dues;
    ASSERT_GT(heardAlone.size(), 40u);

    // The same song is played twice within one test, so the fixture is taken down and set up by
    // hand in between.
    TearDown();
    SetUp();
    // Pitches follow the number of notes made so far. With the 96 notes of the first run still
    // there, the second would begin on pitch 96 % 7 = 5, an a instead of a c, and the notes heard
    // would differ.
    notes.clear();
    selectMixedRun(60);
    open();
    screen->setShouldAutoPlay(true);
    screen->startGame();
    // Landscape screens get the 256 rows of 4:3. On taller ones the height follows the shape: 1000
    // / 600 * 768 / 4 = 320.
    const Resize resizes[] = {
        {100, 1000, 700, 256},  {160, 600, 1000, 320}, {221, 1920, 1080, 256},
        {300, 1080, 1920, 341}, {420, 768, 1024, 256},
    };
    int frame = 0;
    for (const auto& r : resizes) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        frames(r.frame - frame);
        frame = r.frame;
        // The view port has to know the new size before relayout(), which takes the geometry from
        // it.
        halcyon::ViewPort::getInstance().measureScreen(r.width, r.height);
        screen->relayout();
        expectRowsOf(*screen, r.tileHeight);
        EXPECT_EQ(PianoScreen::TILE_HEIGHT, r.tileHeight);
        EXPECT_DOUBLE_EQ(screen->geometry().visibleTop, halcyon::ViewPort::getInstance().getScreenTop());
        // The guideline where a game of this shape has it, give or take the half rows it moved by.
        EXPECT_LT(screen->guidelineY(), 1024.0);
        EXPECT_GT(screen->guidelineY(), 1024.0 - 2.0 * r.tileHeight);
        // Speed grows with the row, so that a row takes the same time to pass: 18.4 units a frame
        // at 256 become 23 at 320. This is what keeps the notes on time.
        EXPECT_NEAR(screen->tileSpeed / r.tileHeight, 18.4 / 256.0, 1e-9);
    }
    frames(700 - frame);
    ASSERT_EQ(game->heard, heardAlone);
    ASSERT_EQ(game->dues.size(), duesAlone.size());
    for (std::size_t i = 0; i < duesAlone.size(); ++i) {
        // Both due times must be present before they are dereferenced in the next line.
        ASSERT_TRUE(game->dues[i] && duesAlone[i]);
        EXPECT_NEAR(*game->dues[i], *duesAlone[i], 1e-9) << "note " << i;
    }
    EXPECT_EQ(game->lost, 0);
}

TEST_F(GameLayoutTest, ABonusStageLaidOutAgainKeepsItsCoinTilesFallingAndPaysThemAll) {
    selectRun(8);
    open();
    screen->setShouldSpeedUp(true);
    screen->setShouldAutoPlay(true);
    screen->startGame();
    // The frame limit makes the test end with a failed check, not hang, if the bonus stage is not
    // reached.
    for (int i = 0; i < 5000 && !screen->isBonusStage; ++i) {
        frames(1);
    }
    ASSERT_TRUE(screen->isBonusStage);
    frames(10);
    halcyon::ViewPort::getInstance().measureScreen(600, 1000);
    screen->relayout();
    for (const auto& bonus : screen->bonusStage().bonusTiles) {
        EXPECT_DOUBLE_EQ(bonus->getHeight(), 320.0);
        EXPECT_TRUE(bonus->visible());
    }
    for (int i = 0; i < 5000 && screen->speedUps == 0; ++i) {
        frames(1);
    }
    EXPECT_EQ(screen->speedUps, 1) << "the stage ended in the faster pass";
    // One coin for each bonus tile: none was lost or paid twice across the change of layout.
    EXPECT_EQ(Store::getInstance().gameCoins, PianoScreen::AMOUNT_OF_BONUS_TILES);
    expectRowsOf(*screen, 320);
}

TEST_F(GameLayoutTest, TheTilePoolLendsNothingOnceItsScreenIsGone) {
    selectRun(3);
    open();
    auto& pool = TilePool::getInstance();
    ASSERT_GT(pool.available(1.0), 0u);
    ASSERT_TRUE(pool.borrowTile(1.0));
    // The game holds the screen as a child, so it has to let go as well as the fixture. The weak
    // pointer then proves that nothing else, the pool included, keeps the screen alive.
    game->removeChild(screen);
    std::weak_ptr<PlayablePianoScreen> gone = screen;
    screen.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(pool.borrowTile(1.0), nullptr) << "its tiles play on the screen that is gone";
    EXPECT_EQ(pool.borrowTile(4.0), nullptr) << "nor is one built for it";
    EXPECT_EQ(pool.available(1.0), 0u);
}

TEST(LaneChooser, DrawsItsLanesFromTheSourceItIsGivenAlone) {
    // Two choosers on the same stream lay the same lanes; the first lane takes no draw.
    const auto stream = [] {
        // The state lives inside the returned lambda, so each call of stream() gives a separate
        // sequence that starts from the same seed. The unsigned arithmetic wraps by definition,
        // and the results run from 0 to 0.999.
        return [state = 7u]() mutable {
            state = state * 1103515245u + 12345u;
            return static_cast<double>((state >> 8) % 1000) / 1000.0;
        };
    };
    int draws = 0;
    LaneChooser one([&, s = stream()]() mutable {
        ++draws;
        return s();
    });
    LaneChooser two(stream());
    EXPECT_EQ(one.randomLane(), 0);
    EXPECT_EQ(two.randomLane(), 0);
    EXPECT_EQ(draws, 0);
    int previous = 0;
    for (int i = 0; i < 200; ++i) {
        const int lane = one.randomLane();
        EXPECT_EQ(lane, two.randomLane()) << i;
        EXPECT_NE(lane, previous) << i;
        previous = lane;
    }
    // One draw for each lane: a repeated lane is avoided by the choice itself, not by drawing
    // again.
    EXPECT_EQ(draws, 200);
}

} // namespace
} // namespace keyrush::test
