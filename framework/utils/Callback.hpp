#pragma once

#include "platform/core/Callback.hpp"

namespace halcyon {

// The framework's actions (event listeners, frame tasks) are the program's one callback type.
using platform::Callback;
using platform::CallbackToken;

} // namespace halcyon
