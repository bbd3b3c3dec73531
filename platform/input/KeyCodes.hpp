#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Key codes of keyDown events: letters and digits are their upper-case character codes, the
// other keys the usual codes (Enter 13, Escape 27, Space 32, arrows 37-40, Backspace 8, Tab 9).
class KeyCodes {
public:
    static constexpr int BACKSPACE = 8;
    static constexpr int TAB = 9;
    static constexpr int ENTER = 13;
    static constexpr int ESCAPE = 27;
    static constexpr int SPACE = 32;
    static constexpr int LEFT = 37;
    static constexpr int UP = 38;
    static constexpr int RIGHT = 39;
    static constexpr int DOWN = 40;

    // From an SDL keycode; nullopt for keys the program does not use.
    [[nodiscard]] static std::optional<int> fromSdl(int sdlKey);
    // From a name in an input script: one character ("E", "5") or a key name ("SPACE").
    [[nodiscard]] static std::optional<int> fromName(std::string_view name);
};

} // namespace platform
