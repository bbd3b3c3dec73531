/*
 * Holds the home screen's shared colours and font names, with a helper that fills a text style
 * from them.
 */
#pragma once

#include "platform/display/TextStyle.hpp"

#include <cstdint>

namespace keyrush {

// The colours and faces of the home screen's parts.
class HomeArt {
public:
    // Everything here is static, so no object can be made.
    HomeArt() = delete;

    static constexpr std::uint32_t INK = 0x3B2F4A;
    static constexpr std::uint32_t SOFT_INK = 0x7A6F8C;
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr const char* DISPLAY_FACE = "Comfortaa";
    static constexpr const char* TEXT_FACE = "Open Sans";

    // Fields not set here keep the defaults of TextStyle.
    static platform::TextStyle text(const char* face, double size, std::uint32_t color, bool bold) {
        platform::TextStyle s;
        s.font = face;
        s.size = size;
        s.color = color;
        s.bold = bold;
        return s;
    }
};

} // namespace keyrush
