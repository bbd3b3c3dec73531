/*
 * Builds one-colour RGBA pictures and reads single pixels back, with rows packed at four bytes per
 * pixel.
 */
#pragma once

#include "platform/core/PixelImage.hpp"

#include <cstdint>

// Solid premultiplied pictures for tests.
inline platform::PixelImage solidImage(int w, int h, std::uint32_t rgb, std::uint8_t a = 255) {
    platform::PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        // Integer division drops the fraction: channel 200 at alpha 128 is stored as 25600 / 255 =
        // 100.
        img.rgba[i + 0] = static_cast<std::uint8_t>(((rgb >> 16) & 0xFF) * a / 255);
        img.rgba[i + 1] = static_cast<std::uint8_t>(((rgb >> 8) & 0xFF) * a / 255);
        img.rgba[i + 2] = static_cast<std::uint8_t>((rgb & 0xFF) * a / 255);
        img.rgba[i + 3] = a;
    }
    return img;
}

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixelAt(const platform::PixelImage& img, int x, int y) {
    // x and y must lie inside the picture, as the index is used unchecked.
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}
