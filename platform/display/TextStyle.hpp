#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

enum class TextAlign : std::uint8_t { Left, Center, Right };

// How a label's text looks. Sizes are design units; a box width of 0 sizes the label to its text.
struct TextStyle {
    std::string font = "Open Sans";
    double size = 24.0;
    std::uint32_t color = 0x000000; // 0xRRGGBB
    bool bold = false;
    TextAlign align = TextAlign::Left;
    double boxWidth = 0.0;
    bool wrap = false;
    // Above 0, one line that is wider than its box shrinks down to this size and, still too
    // wide there, ends in an ellipsis; it stays centred on the height of the full size.
    double minSize = 0.0;

    // Bold, centred in a box of that width: counters, buttons and titles.
    [[nodiscard]] static TextStyle boldCentred(std::string font, double size, std::uint32_t color,
                                               double boxWidth) {
        TextStyle s;
        s.font = std::move(font);
        s.size = size;
        s.color = color;
        s.bold = true;
        s.align = TextAlign::Center;
        s.boxWidth = boxWidth;
        return s;
    }

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

} // namespace platform
