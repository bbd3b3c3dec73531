#pragma once

#include "platform/core/Callback.hpp"
#include "platform/display/Event.hpp"

namespace platform {

// What the display tree calls with an event: the program's one comparable callback.
using ListenerToken = CallbackToken;
using Listener = Callback<void(Event&)>;

} // namespace platform
