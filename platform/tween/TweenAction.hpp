#pragma once

#include "platform/core/InPlaceFunction.hpp"

namespace platform {

// An action an animation calls (at a step's start, on each update, at the end), kept in place
// so that starting an animation with actions allocates nothing.
using TweenAction = InPlaceFunction<void()>;

} // namespace platform
