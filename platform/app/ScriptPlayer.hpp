#pragma once

#include "platform/app/InputScript.hpp"

#include <cstdint>
#include <functional>

namespace platform {

class InputRouter;

// Plays an input script into the display tree, frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(InputScript script)
        : script_(std::move(script)) {}

    // Delivers the events of this frame (and any of earlier frames not yet delivered).
    void deliver(std::uint64_t frame, InputRouter& router);
    // Who gives the window a new size (resize lines).
    void setResize(std::function<void(int, int)> resize) { resize_ = std::move(resize); }
    // Who hands window-key lines (an SDL keycode and modifiers) to the window's event handling.
    void setWindowKey(std::function<void(int, int)> windowKey) { windowKey_ = std::move(windowKey); }
    [[nodiscard]] bool finished() const { return next_ >= script_.entries().size(); }

private:
    InputScript script_;
    std::size_t next_ = 0;
    std::function<void(int, int)> resize_;
    std::function<void(int, int)> windowKey_;
};

} // namespace platform
