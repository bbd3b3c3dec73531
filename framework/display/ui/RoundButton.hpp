#pragma once

#include "platform/display/Clip.hpp"

#include <memory>

namespace halcyon {

// The round icon button of the game screen and the song player; centred on its position.
// Looks 1 normal, 2 pressed; the icon has looks ICON_ARROW .. ICON_BACKWARD.
class RoundButton : public platform::Clip {
public:
    static constexpr int ICON_ARROW = 1;
    static constexpr int ICON_INFO = 2;
    static constexpr int ICON_FILTER = 3;
    static constexpr int ICON_ADVANCE = 4;
    static constexpr int ICON_CHECK_MARK = 5;
    static constexpr int ICON_PAUSE = 6;
    static constexpr int ICON_PLAY = 7;
    static constexpr int ICON_FORWARD = 8;
    static constexpr int ICON_BACKWARD = 9;
    static constexpr double PRESSED_SCALE = 0.65;

    RoundButton();

    void setup(int iconLook);
    void setPressed(bool pressed, bool scale = true);
    // Shows a hidden button with a little pop; always ends released.
    void tweenOn();

    std::shared_ptr<platform::Clip> icon;
    double targetScale = 1.0;
    bool isPressed = false;
};

} // namespace halcyon
