#pragma once

#include <functional>

namespace platform {

// A kinetic throw of one value: it leaves at `velocity` (units per second), slows down by
// `resistance` units per second every second, and comes to rest inside [minValue, maxValue].
struct ThrowOptions {
    double velocity = 0.0;
    double resistance = 300.0;
    double minValue = 0.0;
    double maxValue = 0.0;
    double minDuration = 0.3; // seconds
    double maxDuration = 0.8; // seconds
    // How far the value may run past a bound before settling, given as time: at most the
    // distance the resistance lets a value travel in its last `overshoot` seconds before
    // stopping, that is resistance * overshoot^2 / 2 units.
    double overshoot = 1.0;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
};

} // namespace platform
