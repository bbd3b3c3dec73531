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
    // The window changed shape and the viewport has been measured again: lays the screen out
    // for it. Only screens that say they can are asked; the others keep the layout they were
    // made with, fitted whole into the window.
    [[nodiscard]] virtual bool canRelayout() const { return false; }
    virtual void relayout() {}

    bool isActive = false;
    double targetY = 0.0;
};

} // namespace halcyon
