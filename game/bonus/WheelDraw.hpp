#pragma once

#include "game/bonus/WheelOption.hpp"

#include <functional>

namespace keyrush {

// The wheel's random draws: which options become songs when the wheel is built, and which option
// a spin lands on. Every draw is 7 x r rounded to the nearest whole number (halves up) with r
// uniform in [0, 1), so the two end options come up half as often as the six between them.
class WheelDraw {
public:
    using Random01 = std::function<double()>;

    struct SpinRecord {
        bool hasLockedBonusSong = false;
        int totalWheelSpins = 0;
        bool isCurrentSpinExtra = false;
    };

    // An option index from 0 to 7 for a draw r in [0, 1).
    [[nodiscard]] static int indexFor(double r);

    // The table with its song options for this player: none on a player's very first spin or
    // when no bonus song is left; otherwise one draw, one more on an extra spin and one more on
    // every third spin (draws may land on the same option).
    [[nodiscard]] static WheelOptions build(const SpinRecord& record, const Random01& random01,
                                            const WheelOptions& table = WHEEL_OPTION_TABLE);

    [[nodiscard]] static int choose(const Random01& random01) { return indexFor(random01()); }
};

} // namespace keyrush
