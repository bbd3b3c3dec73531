#pragma once

#include "platform/display/Bitmap.hpp"
#include "platform/display/TextStyle.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace keyrush {

// The colours, faces and picture placing the results screen's parts share.
class ResultsArt {
public:
    ResultsArt() = delete;

    static constexpr std::uint32_t INK = 0x3B2F4A;
    static constexpr std::uint32_t SOFT_INK = 0x6A5F7C;
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr const char* DISPLAY_FACE = "Comfortaa";

    // Library art with its centre on the part's origin.
    static std::shared_ptr<platform::Bitmap> centred(const std::string& linkageName) {
        return platform::Bitmap::centredOnOrigin(linkageName);
    }

    // Bold display face, centred in a box of that width around x = 0.
    static platform::TextStyle numbers(double size, std::uint32_t color, double boxWidth) {
        return platform::TextStyle::boldCentred(DISPLAY_FACE, size, color, boxWidth);
    }
};

} // namespace keyrush
