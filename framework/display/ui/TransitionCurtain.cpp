#include "framework/display/ui/TransitionCurtain.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::TransitionCurtain, "halcyon.display.ui::TransitionCurtain")

namespace halcyon {

TransitionCurtain::TransitionCurtain(std::uint32_t rgb)
    : SolidRectangle(0.0, ViewPort::getInstance().getScreenTop(), ViewPort::originalX,
                     ViewPort::getInstance().getScreenHeight(), rgb) {
    setMouseEnabled(true); // nothing below takes taps while the screens change
}

} // namespace halcyon
