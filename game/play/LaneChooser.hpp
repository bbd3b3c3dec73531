#pragma once

#include <functional>

namespace keyrush {

// Which lane the next row's tile takes: never the lane just drafted nor the lane of a pair's
// other tile, and never three in a row in one half of the board. Its only input besides its
// own state is the uniform draw in [0, 1) it is given, so a seeded source lays out the same
// lanes every time.
class LaneChooser {
public:
    using RandomSource = std::function<double()>;

    explicit LaneChooser(RandomSource random);

    // A single tile's lane (the first one is lane 0).
    [[nodiscard]] int randomLane();
    // The lane of a pair's first tile after a tile on `lastLane` (-1: nothing placed yet).
    [[nodiscard]] int doubleTileLane(int lastLane);
    // A long tile lets the next ones take either half again.
    void forgetHalves() {
        leftCount = 0;
        rightCount = 0;
    }

    int lastDraftedLane = -1;
    int lastDraftedBrotherLane = -1;
    int leftCount = 0;
    int rightCount = 0;

private:
    RandomSource random_;
};

} // namespace keyrush
