#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A picture in memory: rows of premultiplied RGBA bytes, top row first.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
    [[nodiscard]] std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
};

} // namespace platform
