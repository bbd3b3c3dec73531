#include "framework/display/dialogs/Shadow.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Shadow, "halcyon.display.dialogs::Shadow")

namespace halcyon {

Shadow::Shadow()
    : SolidRectangle(-5.0, ViewPort::getInstance().getScreenTop() - 5.0, 778.0,
                     ViewPort::getInstance().getScreenHeight() + 10.0, COLOR, OPACITY) {
    setMouseEnabled(true); // a dimmed screen takes the taps meant for what lies below
}

} // namespace halcyon
