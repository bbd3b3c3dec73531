#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A script line the runner cannot play; the message names the source and the line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Timed input for runs without a person, one event a line ('#' starts a comment):
//   FRAME press X Y | release X Y | move X Y | touch-begin ID X Y | touch-end ID X Y |
//         key K | key-down K | key-up K | resize W H | window-key [ALT+|CTRL+|SHIFT+]NAME
// Frames count from 1; coordinates are design units; K is a letter, a digit or a key name
// (SPACE, ENTER, ESCAPE, BACKSPACE, TAB, LEFT, RIGHT, UP, DOWN). `key` presses and releases in
// the same frame; `key-down` and `key-up` hold a key across frames. `resize` gives the window
// (or the headless surface) a new size in pixels, as a player dragging its edge would.
// `window-key` presses and releases a key as the window system reports it (NAME as SDL names
// keys: F11, ENTER, A...), so it takes the window's own key handling before the game's; it
// needs a window.
class InputScript {
public:
    enum class Kind : std::uint8_t {
        Press,
        Release,
        Move,
        TouchBegin,
        TouchEnd,
        Key,
        KeyDown,
        KeyUp,
        Resize,
        WindowKey
    };
    struct Entry {
        std::uint64_t frame = 0;
        Kind kind = Kind::Press;
        double x = 0.0;
        double y = 0.0;
        int touchId = 0;
        int keyCode = 0;
        int width = 0; // resize, pixels
        int height = 0;
        int sdlKey = 0; // window-key: an SDL keycode and its modifier bits
        int sdlModifiers = 0;
        int line = 0;
    };

    [[nodiscard]] static InputScript parse(std::string_view text, const std::string& sourceName = "script");
    [[nodiscard]] static InputScript load(const std::string& path);

    // In frame order; events of one frame in the order written.
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace platform
