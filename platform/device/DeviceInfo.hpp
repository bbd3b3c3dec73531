#pragma once

#include <string>

namespace platform {

// What the program may ask about the machine it runs on.
class DeviceInfo {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // Pixel size of the main screen; without a video subsystem (headless) the given fallback.
    [[nodiscard]] static Size screenPixelSize(Size fallback);
    // Operating system name, release and machine, e.g. "Linux 6.1.0 x86_64".
    [[nodiscard]] static std::string osDescription();
    // Version of the runtime the program runs on, e.g. "SDL 2.26.5".
    [[nodiscard]] static std::string runtimeVersion();
};

} // namespace platform
