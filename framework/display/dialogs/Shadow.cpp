#include "framework/display/dialogs/Shadow.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Shadow, "halcyon.display.dialogs::Shadow")

namespace halcyon {

Shadow::Shadow()
    : SolidRectangle(0.0, 0.0, 1.0, 1.0, COLOR, OPACITY) {
    setMouseEnabled(true); // a dimmed screen takes the taps meant for what lies below
    setHoldsInput(true);
    relayout();
}

void Shadow::relayout() {
    const auto& viewPort = ViewPort::getInstance();
    setRect(viewPort.getScreenLeft() - 5.0, viewPort.getScreenTop() - 5.0, viewPort.getScreenWidth() + 10.0,
            viewPort.getScreenHeight() + 10.0);
}

} // namespace halcyon
