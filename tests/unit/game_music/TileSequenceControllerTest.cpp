/*
 * Checks the cursor that hands out the tiles of a sequence one after another and the two figures
 * it derives from them: the distinct tile lengths and the index of the middle. Sequences are
 * filled by hand, without a song.
 */
#include "game/music/TileSequenceController.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace keyrush {
namespace {

// Lays tiles end to end from 0. A second call starts at 0 again, which is harmless where only the
// number of tiles counts.
void fill(TileSequence& sequence, const std::vector<double>& lengths) {
    double start = 0;
    for (const double length : lengths) {
        TileData tile(start);
        tile.lengthInTicks = length;
        sequence.tiles.push_back(tile);
        start += length;
    }
}

struct CacheCase {
    std::vector<double> lengths;
    std::vector<double> cacheInfo;
    int half;
};

TEST(TileSequenceControllerTest, CacheInfoAndHalf) {
    // Lengths are listed once each, in order of first appearance. The half is the tile count
    // divided by 2 and rounded down, so 7 tiles give 3.
    const CacheCase cases[] = {
        {{1, 2, 1, 1.5}, {1, 2, 1.5}, 2},
        {{1, 1, 1, 1, 1, 1, 1}, {1}, 3},
        {{}, {}, 0},
        {{0.5, 8, 0.5, 2, 8}, {0.5, 8, 2}, 2},
    };
    for (const auto& c : cases) {
        TileSequence sequence;
        fill(sequence, c.lengths);
        TileSequenceController controller(sequence);
        EXPECT_EQ(controller.getCacheInfo(), c.cacheInfo);
        EXPECT_EQ(controller.getSequenceHalf(), c.half);
        EXPECT_EQ(controller.halfID, c.half);
    }
}

TEST(TileSequenceControllerTest, TheHalfIsFixedAtTheFirstCall) {
    TileSequence sequence;
    fill(sequence, {1, 1, 1, 1, 1, 1, 1});
    TileSequenceController controller(sequence);
    EXPECT_EQ(controller.halfID, -1);
    EXPECT_EQ(controller.getSequenceHalf(), 3);
    fill(sequence, {1, 1, 1, 1});
    // Eleven tiles would now give 5, but the first result is kept; -1 marks it as not yet
    // computed.
    EXPECT_EQ(controller.getSequenceHalf(), 3);
}

TEST(TileSequenceControllerTest, HandsOutTilesUntilDone) {
    TileSequence sequence;
    fill(sequence, {1, 2});
    TileSequenceController controller(sequence);
    ASSERT_NE(controller.getNextTile(), nullptr);
    // Asking does not move on; only advanceTile does.
    EXPECT_EQ(controller.getNextTile()->startsAt, 0);
    controller.advanceTile();
    EXPECT_FALSE(controller.isDone());
    EXPECT_EQ(controller.getNextTile()->startsAt, 1);
    controller.advanceTile();
    EXPECT_TRUE(controller.isDone());
    EXPECT_EQ(controller.getNextTile(), nullptr);
    controller.currentTile = 0;
    EXPECT_FALSE(controller.isDone());
    // The pointer leads into the sequence itself, so the sequence must outlive the controller.
    EXPECT_EQ(controller.getNextTile(), &sequence.tiles[0]);
}

} // namespace
} // namespace keyrush
