/*
 * Covers the whole screen with one colour and holds input meanwhile. relayout() fits it to the
 * current screen bounds and has to run again when they change.
 */
#include "framework/display/ui/TransitionCurtain.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::TransitionCurtain, "halcyon.display.ui::TransitionCurtain")

namespace halcyon {

// The 1 x 1 size lasts only until relayout() at the end of the constructor.
TransitionCurtain::TransitionCurtain(std::uint32_t rgb)
    : SolidRectangle(0.0, 0.0, 1.0, 1.0, rgb) {
    setMouseEnabled(true); // nothing below takes taps while the screens change
    setHoldsInput(true);
    relayout();
}

void TransitionCurtain::relayout() {
    const auto& viewPort = ViewPort::getInstance();
    setRect(viewPort.getScreenLeft(), viewPort.getScreenTop(), viewPort.getScreenWidth(),
            viewPort.getScreenHeight());
}

} // namespace halcyon
