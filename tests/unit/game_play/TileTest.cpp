/*
 * Checks single tiles against a small host that records what they report, and then the pool that
 * hands tiles out. A tile is built for a length, filled with notes, placed with setY and pressed;
 * update() then fills it, while checkNextTickToPlay() sounds the notes whose row has reached the
 * host's guideline. Tests call these steps by hand, so movement, filling and sound can be checked
 * apart from each other. The pool tests use no such host; one opens a real screen first.
 */
#include "GamePlayFixture.hpp"

#include "game/play/Tile.hpp"
#include "game/play/TileGeometry.hpp"
#include "game/play/TileHost.hpp"
#include "game/play/TilePool.hpp"

#include <cmath>

namespace keyrush::test {
namespace {

class FakeHost : public TileHost {
public:
    [[nodiscard]] double guidelineY() const override { return guideline; }
    [[nodiscard]] const TileGeometry& geometry() const override { return rows; }
    [[nodiscard]] bool allowParallelTiles() const override { return parallel; }
    [[nodiscard]] bool shouldDisplayScore() const override { return true; }
    void onNoteDidPlay(const Note& note, double rowY, double /*rowTick*/) override {
        // Keeps the row's own y rather than the tile's, so a test can tell which half row a note
        // came from.
        heard.push_back({note.getSerial(), rowY});
    }
    // Counts calls instead of setting a flag, so a second report for the same tile would be
    // noticed.
    void onLongTileComplete(Tile& /*tile*/) override { ++completed; }

    double guideline = 896.0;
    TileGeometry rows;
    bool parallel = false;
    std::vector<std::pair<std::string, double>> heard;
    int completed = 0;
};

// Rows are 256 units high here, so a half row, the unit in which long tiles fill, is 128. Tiles
// read the host while they run, which lets a test move the guideline after building one.
class TileTest : public GamePlayTest {
protected:
    void SetUp() override {
        GamePlayTest::SetUp();
        host.rows.tileHeight = 256;
        host.rows.halfTileHeight = 128;
        host.rows.visibleTop = 0.0;
        host.rows.heightTolerance = 55.2;
    }

    std::shared_ptr<Tile> makeTile(double length) {
        auto tile = std::make_shared<Tile>(host);
        tile->init();
        tile->initWithLength(length);
        return tile;
    }

    // Offsets are in rows above the tile's bottom edge, so 0.5 is its middle. The tests pass the
    // same length here as to makeTile. The returned reference stays valid when later calls add
    // more data, because a deque does not move its elements when it grows at the end.
    TileData& dataWith(double length, std::vector<double> offsets) {
        auto& data = datas.emplace_back(0.0);
        data.lengthInTicks = length;
        for (double o : offsets) {
            notes.emplace_back("l8", 4, pitchFor(notes.size()));
            data.addNote(notes.back(), o);
        }
        return data;
    }

    FakeHost host;
    std::deque<TileData> datas;
};

struct LengthCase {
    double length;
    int middleParts;
    int scorePicture;
    double completedScore;
};

// A tile has two parts per row, and the bottom and top are not middle parts: length 2.5 gives 5 -
// 2 = 3. A finished tile scores its length rounded up, so 9.5 gives 10. The picture number is
// rounded the same way but stops at 10, which is why length 12 scores 12 with picture 10.
TEST_F(TileTest, LengthGivesPartsHeightPointsPictureAndScore) {
    const LengthCase cases[] = {
        {1.0, 0, 1, 1.0},  {1.5, 1, 2, 2.0},    {2.0, 2, 2, 2.0},     {2.5, 3, 3, 3.0},
        {6.0, 10, 6, 6.0}, {9.5, 17, 10, 10.0}, {12.0, 22, 10, 12.0},
    };
    for (const auto& c : cases) {
        auto tile = makeTile(c.length);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(tile->middleCount(), c.middleParts);
        EXPECT_DOUBLE_EQ(tile->getHeight(), c.length * 256.0);
        EXPECT_EQ(tile->scorePicture(), c.scorePicture);
        tile->isDone = true;
        if (c.middleParts > 0) {
            EXPECT_DOUBLE_EQ(tile->getScore(), c.completedScore);
        }
    }
}

TEST_F(TileTest, PartsOfALongTileAreDrawnOnlyNearTheVisibleArea) {
    auto tile = makeTile(2.5);
    tile->populateWithData(dataWith(2.5, {0.0, 0.5, 1.0, 1.5, 2.0}), 0);
    // Bottom edge 100 units into the screen: bottom part and the first middle part are
    // within the margin, the rest lies too far above the visible top.
    tile->setY(100.0);
    tile->initDisplayStatus();
    EXPECT_TRUE(tile->visible());
    EXPECT_TRUE(tile->isBottomDrawn());
    EXPECT_TRUE(tile->isMiddleDrawn(0));  // 100 > -55.2 + 128
    EXPECT_FALSE(tile->isMiddleDrawn(1)); // 100 < -55.2 + 256
    EXPECT_FALSE(tile->isMiddleDrawn(2));
    EXPECT_FALSE(tile->isTopDrawn());
    // Whole tile on screen.
    tile->setY(800.0);
    tile->initDisplayStatus();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(tile->isMiddleDrawn(k)) << k;
    }
    EXPECT_TRUE(tile->isTopDrawn());
    // Far below the screen: the bottom part is not drawn any more.
    tile->setY(1024.0 + 256.0 + 56.0);
    tile->initDisplayStatus();
    EXPECT_FALSE(tile->isBottomDrawn());
    EXPECT_TRUE(tile->isTopDrawn());
}

TEST_F(TileTest, OneRowTileWithASecondHalfNoteSoundsAtBottomEdgeThenMiddle) {
    auto tile = makeTile(1.0);
    tile->populateWithData(dataWith(1.0, {0.0, 0.5}), 0);
    EXPECT_TRUE(tile->showsLongLook()) << "a second half-row note gives the long look";
    tile->press(0);
    tile->isDone = true;
    host.guideline = 900.0;
    tile->setY(899.0);
    tile->checkNextTickToPlay();
    EXPECT_TRUE(host.heard.empty());
    tile->setY(900.0);
    tile->checkNextTickToPlay();
    ASSERT_EQ(host.heard.size(), 1u);
    // The second note's row is 128 above the bottom edge, so it stands at 899, one unit short; the
    // next step brings it to exactly 900, which already counts as reached.
    tile->setY(900.0 + 127.0);
    tile->checkNextTickToPlay();
    EXPECT_EQ(host.heard.size(), 1u) << "the middle is not at the guideline yet";
    tile->setY(900.0 + 128.0);
    tile->checkNextTickToPlay();
    ASSERT_EQ(host.heard.size(), 2u);
    EXPECT_DOUBLE_EQ(host.heard[1].second, 900.0);
}

// At y 1000 the bottom row is past the guideline of 896, so only the missing press keeps the note
// silent.
TEST_F(TileTest, UnpressedTileSoundsNothing) {
    auto tile = makeTile(1.0);
    tile->populateWithData(dataWith(1.0, {0.0}), 0);
    tile->setY(1000.0);
    tile->checkNextTickToPlay();
    EXPECT_TRUE(host.heard.empty());
}

// The tile is 512 high, so steps of 20 fill it in about 26 updates. The extra update after
// completion must not report it to the host again.
TEST_F(TileTest, LongTileHeldToItsTopCompletesOnceAndScoresItsLength) {
    auto tile = makeTile(2.0);
    tile->populateWithData(dataWith(2.0, {0.0, 0.5, 1.0, 1.5}), 0);
    tile->press(3);
    for (int i = 0; i < 100 && !tile->isDone; ++i) {
        tile->update(20.0);
    }
    EXPECT_TRUE(tile->isDone);
    EXPECT_EQ(host.completed, 1);
    EXPECT_EQ(tile->filledParts, 4);
    EXPECT_DOUBLE_EQ(tile->currentTick, 2.0);
    EXPECT_DOUBLE_EQ(tile->getScore(), 2.0);
    EXPECT_TRUE(tile->isScoreShown());
    tile->update(20.0);
    EXPECT_EQ(host.completed, 1);
}

TEST_F(TileTest, LongTileLetGoAfterThreePartsGivesOnePoint) {
    auto tile = makeTile(2.0);
    tile->populateWithData(dataWith(2.0, {0.0}), 0);
    tile->press(1);
    // 394 units hold three whole parts of 128 with 10 left over. The overlay shows the exact 394,
    // whereas the points depend on whole parts, and the cast drops any fraction of the score.
    tile->update(128.0 * 3 + 10.0);
    EXPECT_EQ(tile->filledParts, 3);
    EXPECT_FALSE(tile->isDone);
    EXPECT_EQ(static_cast<int>(tile->getScore()), 1);
    EXPECT_DOUBLE_EQ(tile->overlayHeight(), 128.0 * 3 + 10.0);
}

TEST_F(TileTest, LongTileFirstTouchedHighUpSkipsItsTopHalfRowNotes) {
    // Touched 1.5 half rows above its bottom edge: d = 1.5 * 128 + 64 gives two parts at once.
    auto tile = makeTile(2.0);
    tile->populateWithData(dataWith(2.0, {0.0, 0.5, 1.0, 1.5}), 0);
    host.guideline = 0.0; // every row is past the guideline
    tile->setY(2000.0);
    tile->press(0);
    tile->adjustTilePartBasedOnTouchPoint(1.5 * 128.0 + 64.0);
    EXPECT_EQ(tile->filledParts, 2);
    EXPECT_DOUBLE_EQ(tile->currentTick, 0.0);
    for (int i = 0; i < 200 && !tile->isDone; ++i) {
        tile->update(10.0);
        tile->checkNextTickToPlay();
    }
    // These extra checks give any note still due a chance to sound, so the count of three is not
    // just the result of the loop ending with the fill.
    for (int i = 0; i < 5; ++i) {
        tile->checkNextTickToPlay();
    }
    EXPECT_TRUE(tile->isDone);
    // The two parts finished at once did not advance the fill's tick: it stops at 1, so the
    // notes at 1.5 never qualify.
    EXPECT_DOUBLE_EQ(tile->currentTick, 1.0);
    EXPECT_EQ(host.heard.size(), 3u) << "the notes of the top half row do not sound";
}

TEST_F(TileTest, PoolLendsBuiltTilesThenBuildsMoreWithAWarning) {
    selectRun(3);
    auto screenPtr = open();
    auto& pool = TilePool::getInstance();
    std::vector<std::string> warnings;
    pool.warn = [&](const std::string& line) {
        warnings.push_back(line);
    };
    std::vector<std::shared_ptr<Tile>> borrowed;
    // Borrowing two more than the pool holds forces exactly two new tiles, each with its own
    // warning.
    const auto before = pool.available(1.0);
    for (std::size_t i = 0; i < before + 2; ++i) {
        borrowed.push_back(pool.borrowTile(1.0));
        EXPECT_TRUE(borrowed.back()->visible());
    }
    EXPECT_EQ(pool.available(1.0), 0u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "[WARNING] [TilePool] Creating tile from scratch: 1");
    // lendTile gives a tile back to the pool and hides it; borrowTile takes one out and shows it.
    pool.lendTile(borrowed.back());
    EXPECT_FALSE(borrowed.back()->visible());
    EXPECT_EQ(pool.borrowTile(1.0), borrowed.back()) << "the tile returned last is lent first";
}

// The count never rises with the length; 4.0 and 4.5 mark where it drops from three to two.
TEST_F(TileTest, PoolBuildsTheTableCountPerLength) {
    const std::pair<double, int> cases[] = {{1.0, 14}, {1.5, 6}, {2.0, 4}, {2.5, 3}, {3.0, 3},
                                            {3.5, 3},  {4.0, 3}, {4.5, 2}, {8.0, 2}};
    for (const auto& [length, count] : cases) {
        EXPECT_EQ(TilePool::tilesToBuild(length), count) << length;
    }
}

} // namespace
} // namespace keyrush::test
