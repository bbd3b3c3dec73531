#pragma once

#include "platform/tween/TweenProperty.hpp"

namespace platform {

// One property with the value an animation should take it to (or from).
template <class T> struct TweenValue {
    TweenProperty<T> property;
    double value = 0.0;
};

} // namespace platform
