#pragma once

namespace platform {

// Keeps the screen on while the program is in the foreground.
class KeepAwake {
public:
    static void set(bool awake);
    [[nodiscard]] static bool isAwake();
};

} // namespace platform
