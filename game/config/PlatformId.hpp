#pragma once

#include <string_view>

namespace keyrush {

// The platform identifiers the framework core reports. The models take the platform
// as a plain value so they can be built and tested without the core.
struct PlatformId {
    static constexpr std::string_view DESKTOP = "platformDesktop";
    static constexpr std::string_view IOS = "platformIOS";
    static constexpr std::string_view ANDROID = "platformAndroid";
};

} // namespace keyrush
