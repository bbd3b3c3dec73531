/*
 * Gives screens a default exit and a vertical placement taken from the viewport.
 */
#include "framework/display/prototypes/Screen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Screen, "halcyon.display.prototypes::Screen")

namespace halcyon {

void Screen::onExit() {
    Animations::stopTree(*this);
    deactivate();
    // Comes last because the switch may end this screen's life.
    NavigationController::getInstance().onScreenReadyToSwitch();
}

void Screen::centralizeVertically() {
    // Half the offset height upwards: an offset of 100 gives -50.
    targetY = -ViewPort::getInstance().getOffsetHeight() / 2.0;
    setY(targetY);
}

} // namespace halcyon
