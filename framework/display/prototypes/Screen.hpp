#pragma once

#include "platform/display/Container.hpp"

namespace halcyon {

// Base of every screen. A screen lives exactly as long as it is current.
class Screen : public platform::Container {
public:
    Screen() = default;

    // The screen has been put in place (at once, or at the end of a fade).
    virtual void onEnter() {}
    virtual void activate() { isActive = true; }
    virtual void deactivate() { isActive = false; }
    // Another screen was requested: stops the animations of everything inside, deactivates,
    // then tells the navigation it may switch. Override for an exit animation, and call
    // NavigationController::onScreenReadyToSwitch() when it ends.
    virtual void onExit();
    void centralizeVertically();

    bool isActive = false;
    double targetY = 0.0;
};

} // namespace halcyon
