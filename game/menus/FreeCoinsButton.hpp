#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// The round button that offers coins for a rewarded video: look 1 active, 2 pressed,
// 3 disabled. While active it pulses.
class FreeCoinsButton : public platform::Clip {
public:
    static constexpr int LOOK_ACTIVE = 1;
    static constexpr int LOOK_PRESSED = 2;
    static constexpr int LOOK_DISABLED = 3;
    static constexpr double SIZE = 76.0;

    FreeCoinsButton();

    // Active: full opacity, takes taps and pulses (a pulse already running goes on).
    // Otherwise: dimmed, disabled look, no taps, still.
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return mouseEnabled(); }

    bool pulsing = false;
};

} // namespace keyrush
