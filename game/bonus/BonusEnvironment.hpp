#pragma once

#include "game/bonus/WheelOption.hpp"

#include <string>

namespace keyrush {

// What the wheel screen needs from the application object: the run's seeded draws, and where a
// paid spin is told (the run's report). A screen made without one uses a quiet stand-in.
class BonusEnvironment {
public:
    virtual ~BonusEnvironment() = default;
    // Uniform in [0, 1).
    [[nodiscard]] virtual double nextWheelDraw() = 0;
    virtual void onWheelPaid(int /*index*/, const WheelOption& /*option*/, const std::string& /*message*/) {}
};

} // namespace keyrush
