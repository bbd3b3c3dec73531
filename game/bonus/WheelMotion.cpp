/*
 * Turns elapsed seconds into disc and pointer angles in closed form, keeping no state between
 * calls. The layout functions then tell how far an option lies from the pointer at such an angle.
 */
#include "game/bonus/WheelMotion.hpp"

#include <algorithm>
#include <cmath>

namespace keyrush {

double WheelMotion::discDegrees(double elapsedSeconds) const {
    if (duration_ <= 0.0) {
        return 0.0;
    }
    const double t = std::clamp(elapsedSeconds, 0.0, duration_);
    // Halfway through, 0.5 is left and 1 - 0.125 gives 87.5% of the travel.
    const double left = 1.0 - t / duration_;
    return totalDegrees() * (1.0 - left * left * left);
}

double WheelMotion::pointerDegrees(double elapsedSeconds) const {
    const double progress = std::clamp(elapsedSeconds / POINTER_SWING_SECONDS, 0.0, 1.0);
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
    return POINTER_START_DEGREES * (1.0 - eased);
}

double WheelMotion::payTime() const {
    return std::max(0.0, duration_ - PAY_BEFORE_REST_SECONDS);
}

double WheelMotion::wrapDegrees(double degrees) {
    // fmod keeps its input's sign: -8 stays -8 and needs the added turn to become 352.
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

double WheelMotion::optionLayoutDegrees(int index) {
    return 45.0 * index - REST_OFFSET_DEGREES;
}

double WheelMotion::optionOffsetFromPointer(int index, double discRotation) {
    // For index 1 at 2480 degrees, 37 + 2480 wraps to 357, which becomes -3.
    double offset = wrapDegrees(optionLayoutDegrees(index) + discRotation);
    if (offset > 180.0) {
        offset -= 360.0;
    }
    return offset;
}

} // namespace keyrush
