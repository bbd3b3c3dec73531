#pragma once

#include "framework/utils/Callback.hpp"

#include <string>

namespace halcyon {

// The event handed to listeners registered through the EventManager.
struct Event {
    std::string type;
    const void* target = nullptr;
    double stageX = 0.0;
    double stageY = 0.0;
    int keyCode = 0;
};

using EventCallback = Callback<void(const Event&)>;

// A target type takes part in the registry by providing, findable by argument lookup:
//   void subscribeEvent(T& target, const std::string& type, const EventCallback& cb);
//   void unsubscribeEvent(T& target, const std::string& type, const EventCallback& cb);

} // namespace halcyon
