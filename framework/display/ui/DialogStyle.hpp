#pragma once

#include "platform/display/TextStyle.hpp"

#include <cstdint>

namespace halcyon {

// The look of the framework's dialogs: one rounded display face for titles and buttons,
// one clean sans for messages, ink on white, coral for actions.
class DialogStyle {
public:
    DialogStyle() = delete;

    static constexpr std::uint32_t INK = 0x3B2F4A;
    static constexpr std::uint32_t SOFT_INK = 0x5E5470;
    static constexpr std::uint32_t CORAL = 0xFF6F61;
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr const char* DISPLAY_FACE = "Comfortaa";
    static constexpr const char* TEXT_FACE = "Open Sans";
    static constexpr double BUTTON_TEXT_TOP = 24.0;

    static platform::TextStyle title(double boxWidth) { return centred(DISPLAY_FACE, 44, INK, boxWidth); }
    static platform::TextStyle message(double boxWidth) { return centred(TEXT_FACE, 30, SOFT_INK, boxWidth); }
    // Bold and centred in the box; long texts wrap inside it, "\n" still breaks where it stands.
    static platform::TextStyle centred(const char* face, double size, std::uint32_t color, double boxWidth) {
        platform::TextStyle s = platform::TextStyle::boldCentred(face, size, color, boxWidth);
        s.wrap = true;
        return s;
    }
    static platform::TextStyle buttonText(double boxWidth, std::uint32_t color) {
        return platform::TextStyle::boldCentred(DISPLAY_FACE, 36, color, boxWidth);
    }
};

} // namespace halcyon
