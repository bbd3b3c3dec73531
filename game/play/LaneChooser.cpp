/*
 * Picks lanes from the last drafted lane, its brother's lane and the run of tiles in each half. A
 * draft leaves its lane behind as input for the next, so the order of calls decides the layout.
 */
#include "game/play/LaneChooser.hpp"

#include <algorithm>
#include <utility>

namespace keyrush {

LaneChooser::LaneChooser(RandomSource random)
    : random_(std::move(random)) {}

int LaneChooser::doubleTileLane(int lastLane) {
    if (lastLane == -1) {
        // Nothing placed yet: the last drafted lane stays.
        return std::max(lastDraftedLane, 0);
    }
    const int lane = (lastLane == 0 || lastLane == 2) ? 1 : 0;
    lastDraftedLane = lane;
    return lane;
}

int LaneChooser::randomLane() {
    int a = 0;
    int b = 0;
    int c = 0;
    switch (lastDraftedLane) {
    case 0:
        ++leftCount;
        rightCount = 0;
        a = 1, b = 2, c = 3;
        break;
    case 1:
        ++leftCount;
        rightCount = 0;
        a = 2, b = 3, c = 0;
        break;
    case 2:
        ++rightCount;
        leftCount = 0;
        a = 3, b = 0, c = 1;
        break;
    case 3:
        ++rightCount;
        leftCount = 0;
        a = 0, b = 1, c = 2;
        break;
    default:
        // The first tile takes lane 0 without a draw, so the random source does not advance.
        lastDraftedLane = 0;
        lastDraftedBrotherLane = -1;
        return 0;
    }
    auto after = [&](int x) {
        return x == a ? b : (x == b ? c : a);
    };
    const double r = random_();
    const int pick = r < 0.33 ? a : (r > 0.67 ? b : c);
    int result = pick;
    if (pick == lastDraftedBrotherLane) {
        result = after(pick);
    } else if (lastDraftedBrotherLane != -1) {
        // A brother lane sets the half rule aside for this draft.
        result = pick;
    } else if ((leftCount >= 2 && pick <= 1) || (rightCount >= 2 && pick >= 2)) {
        // After lane 1 with leftCount at 2, a draw of 0.5 picks lane 0, and after(0) moves it to
        // lane 2.
        result = after(pick);
    }
    if (leftCount >= 3 || rightCount >= 3) {
        leftCount = 0;
        rightCount = 0;
    }
    lastDraftedLane = result;
    lastDraftedBrotherLane = -1;
    return result;
}

} // namespace keyrush
