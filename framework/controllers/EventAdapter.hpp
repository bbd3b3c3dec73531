#pragma once

#include "framework/utils/Callback.hpp"
#include "platform/display/Event.hpp"
#include "platform/display/EventDispatcher.hpp"
#include "platform/display/Listener.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace halcyon {

using Event = platform::Event;
using EventCallback = Callback<void(Event&)>;

// A target type takes part in the EventManager by providing, findable by argument lookup,
//   std::function<void(T&)> subscribeEvent(T& target, const std::string& type, const EventCallback& cb);
// which subscribes and returns how to unsubscribe that very subscription.
// Every display object does, through this overload.
std::function<void(platform::EventDispatcher&)>
subscribeEvent(platform::EventDispatcher& target, const std::string& type, const EventCallback& cb);

// Subscribes directly (outside the registry), returning the listener to remove later.
platform::Listener listen(platform::EventDispatcher& target, const std::string& type,
                          const EventCallback& cb);

} // namespace halcyon
