#include "framework/display/ViewPort.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::ViewPort, "halcyon.display::ViewPort")

namespace halcyon {

ViewPort::ViewPort() {
    if (Core::exists()) {
        auto& core = Core::getInstance();
        if (core.getPlatform() != Core::PLATFORM_DESKTOP && core.screenWidth() > 0) {
            measureScreen(core.screenWidth(), core.screenHeight());
        }
    }
}

void ViewPort::measureScreen(int widthPixels, int heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        return;
    }
    setProportion(static_cast<double>(heightPixels) / static_cast<double>(widthPixels));
}

void ViewPort::setProportion(double value) {
    proportion_ = value;
    offsetProportion_ = 0.0;
    if (value > proportionCap) {
        offsetProportion_ = value - proportionCap;
        proportion_ = proportionCap;
    }
    totalProportion_ = value;
    relativeProportion_ = proportion_ / originalProportion;
    relativeProportionInverse_ = originalProportion / proportion_;
    relativeTotalProportion_ = totalProportion_ / originalProportion;
    relativeTotalProportionInverse_ = originalProportion / totalProportion_;
}

double ViewPort::getExtraHeight() const {
    return originalY * proportion_ / originalProportion - originalY;
}

double ViewPort::getOffsetHeight() const {
    return originalY * offsetProportion_ / originalProportion;
}

void ViewPort::setCustomProportionForDebugging(double value) {
    if (Core::exists() && Core::getInstance().getPlatform() == Core::PLATFORM_DESKTOP) {
        setProportion(value);
    }
}

} // namespace halcyon
