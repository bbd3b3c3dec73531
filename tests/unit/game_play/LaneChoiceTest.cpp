/*
 * Checks on which lane each tile is put. The rule is tested first by itself, with the chooser's
 * state set by hand and one scripted draw, and then over hundreds of tiles placed by a running
 * game. Further tests cover the start tile, pairs of tiles, and the conversion between lanes and x
 * positions. Lanes 0 and 1 form the left half, 2 and 3 the right.
 */
#include "GamePlayFixture.hpp"

#include "game/play/StartTile.hpp"
#include "game/play/Tile.hpp"

namespace keyrush::test {
namespace {

class LaneChoiceTest : public GamePlayTest {};

// The state before a pick, the draw and the lane expected. A brother of -1 means that the previous
// tile was not one of a pair.
struct LaneCase {
    int previous;
    int leftBefore;
    int rightBefore;
    int brother;
    double draw;
    int expected;
    const char* why;
};

TEST_F(LaneChoiceTest, ChoiceFollowsCandidatesBrotherAndHalfBalance) {
    // The candidates a, b and c are the lanes one, two and three further on, wrapping after 3:
    // after lane 1 they are 2, 3 and 0. A draw below 0.33 takes a, one above 0.67 takes b and the
    // rest take c. If the pick is refused, the next candidate is tried, with a following c.
    const LaneCase cases[] = {
        {0, 0, 0, -1, 0.10, 1, "a after lane 0"},
        {0, 0, 0, -1, 0.90, 2, "b after lane 0"},
        {0, 0, 0, -1, 0.50, 3, "c after lane 0"},
        {3, 0, 0, -1, 0.33, 2, "0.33 is not below 0.33: c"},
        {3, 0, 0, -1, 0.67, 2, "0.67 is not above 0.67: c"},
        {1, 1, 0, -1, 0.50, 2, "third in the left half goes right: after c (0) comes a (2)"},
        {2, 0, 1, -1, 0.10, 0, "third in the right half goes left: after a (3) comes b (0)"},
        {1, 0, 0, 3, 0.90, 0, "the brother's lane is skipped: after b (3) comes c (0)"},
        {1, 1, 0, 2, 0.50, 0, "after a pair the pick stands even in the same half"},
    };
    selectRun(2);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Opening the screen has already placed tiles and moved this state, so each case sets all
        // four fields again.
        screen->lanes().lastDraftedLane = c.previous;
        screen->lanes().leftCount = c.leftBefore;
        screen->lanes().rightCount = c.rightBefore;
        screen->lanes().lastDraftedBrotherLane = c.brother;
        game->draws = {c.draw};
        EXPECT_EQ(screen->getRandomLane(), c.expected);
        EXPECT_EQ(screen->lanes().lastDraftedLane, c.expected);
        // The brother counts for one pick only and is cleared by it, so a later tile is not kept
        // off that lane.
        EXPECT_EQ(screen->lanes().lastDraftedBrotherLane, -1);
    }
}

TEST_F(LaneChoiceTest, StartTileOnLaneZeroAndPlacedTilesNeverRepeatALaneOrCrowdAHalf) {
    selectRun(400);
    // The draws are spread over 0 to 0.999 and repeatable: i = 1 gives 0.919 and i = 2 gives
    // 0.838. They are queued before open(), which already places the first tiles.
    for (int i = 0; i < 2000; ++i) {
        game->draws.push_back(static_cast<double>((i * 7919) % 1000) / 1000.0);
    }
    open();
    game->values.SHOULD_AUTO_PLAY_GAME = true;
    screen->setShouldAutoPlay(true);
    screen->startGame();
    std::vector<int> lanes;
    int seenId = -1;
    for (int f = 0; f < 6000 && lanes.size() < 300; ++f) {
        frames(1);
        for (const auto& e : screen->board().displayingTiles) {
            // A tile stays on the board for many frames, so the highest id seen so far keeps it
            // from being recorded twice. This relies on later tiles having higher ids.
            if (auto t = PianoScreen::asTile(e); t && t->uniqueId > seenId) {
                seenId = t->uniqueId;
                lanes.push_back(t->lane);
            }
        }
    }
    ASSERT_GE(lanes.size(), 300u);
    EXPECT_NE(lanes[0], 0) << "the first song tile follows the start tile on lane 0";
    for (std::size_t i = 1; i < lanes.size(); ++i) {
        EXPECT_NE(lanes[i], lanes[i - 1]) << i;
        // Two tiles in one half send the third to the other, whichever lanes of the half they
        // used.
        if (i >= 2) {
            const bool leftPair = lanes[i - 1] <= 1 && lanes[i - 2] <= 1;
            const bool rightPair = lanes[i - 1] >= 2 && lanes[i - 2] >= 2;
            if (leftPair) {
                EXPECT_GE(lanes[i], 2) << i;
            }
            if (rightPair) {
                EXPECT_LE(lanes[i], 1) << i;
            }
        }
    }
}

TEST_F(LaneChoiceTest, StartTileIsOnLaneZero) {
    selectRun(3);
    open();
    ASSERT_FALSE(screen->board().displayingTiles.empty());
    auto start = std::dynamic_pointer_cast<StartTile>(screen->board().displayingTiles.front());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->lane, 0);
    // The start tile's y is one row above 1024: 1024 - 256 = 768 on this 4:3 screen.
    EXPECT_DOUBLE_EQ(start->y(), 1024.0 - PianoScreen::TILE_HEIGHT);
}

TEST_F(LaneChoiceTest, DoubleTilesArePairsTwoLanesApartAwayFromThePreviousTile) {
    // Tile 0 one-row, tile 1 a pair (a second note half a row up), tile 2 one-row.
    selectSequence({{0, 1, {0.0}}, {1, 1, {0.0, 0.5}}, {2, 1, {0.0}}}, true);
    game->draws = {0.1, 0.1, 0.1};
    open();
    std::vector<std::shared_ptr<Tile>> tiles;
    for (const auto& e : screen->board().displayingTiles) {
        if (auto t = PianoScreen::asTile(e)) {
            tiles.push_back(t);
        }
    }
    // Three entries in the sequence, but the middle one gives two tiles.
    ASSERT_EQ(tiles.size(), 4u);
    for (std::size_t first : {std::size_t{1}}) {
        const auto& a = tiles[first];
        const auto& b = tiles[first + 1];
        EXPECT_EQ(a->brother.lock(), b);
        EXPECT_EQ(b->brother.lock(), a);
        // Two lanes apart is also what lets a pair miss the tile before it: after lane 1, the only
        // such pair that leaves it free is 0 and 2.
        EXPECT_EQ(b->lane, (a->lane + 2) % 4);
        EXPECT_EQ(a->dataID, b->dataID);
        EXPECT_DOUBLE_EQ(a->y(), b->y());
        const int before = tiles[first - 1]->lane;
        EXPECT_NE(a->lane, before);
        EXPECT_NE(b->lane, before);
    }
    // The tile after a pair avoids both of its lanes.
    EXPECT_NE(tiles[3]->lane, tiles[1]->lane);
    EXPECT_NE(tiles[3]->lane, tiles[2]->lane);
}

TEST_F(LaneChoiceTest, LaneFromXAndInvalidLanes) {
    selectRun(2);
    open();
    // Lanes are 192 wide and a border belongs to the lane on its left: 192 is still lane 0 and
    // 192.5 is lane 1. Positions outside the board go to the nearest lane, -50 to 0 and 900 to 3.
    const std::pair<double, int> cases[] = {{0.0, 0},   {1.0, 0},   {192.0, 0}, {192.5, 1}, {384.0, 1},
                                            {500.0, 2}, {768.0, 3}, {900.0, 3}, {-50.0, 0}};
    for (const auto& [x, lane] : cases) {
        EXPECT_EQ(PianoScreen::getLaneFromCoordX(x), lane) << x;
    }
    auto tile = PianoScreen::asTile(screen->board().displayingTiles.back());
    ASSERT_TRUE(tile);
    EXPECT_THROW(screen->putTileOnLane(*tile, 4), std::out_of_range);
    try {
        screen->putTileOnLane(*tile, -1);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "[PianoScreen] Invalid lane!");
    }
    screen->putTileOnLane(*tile, 2);
    // A tile's x is the middle of its lane: half a lane, 96, plus two whole lanes of 192.
    EXPECT_DOUBLE_EQ(tile->x(), 96.0 + 384.0);
}

} // namespace
} // namespace keyrush::test
