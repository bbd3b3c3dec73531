/*
 * Answers each query afresh from SDL or uname and keeps no state of its own.
 */
#include "platform/device/DeviceInfo.hpp"

#include <SDL.h>
#include <sys/utsname.h>

namespace platform {

DeviceInfo::Size DeviceInfo::screenPixelSize(Size fallback) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_DisplayMode mode{};
        // A failed query or a zero size also ends in the fallback, so callers can divide by a
        // returned screen size.
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            return {mode.w, mode.h};
        }
    }
    return fallback;
}

std::string DeviceInfo::osDescription() {
    utsname u{};
    if (uname(&u) != 0) {
        return SDL_GetPlatform();
    }
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string DeviceInfo::runtimeVersion() {
    SDL_version v{};
    SDL_GetVersion(&v);
    return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

} // namespace platform
