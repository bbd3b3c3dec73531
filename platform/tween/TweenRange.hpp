#pragma once

#include "platform/tween/TweenProperty.hpp"

namespace platform {

// A property with both ends of its animation.
template <class T> struct TweenRange {
    TweenProperty<T> property;
    double from = 0.0;
    double to = 0.0;
};

} // namespace platform
