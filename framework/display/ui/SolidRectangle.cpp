/*
 * Draws a plain rectangle by stretching a tiny one-colour bitmap. The pixels are made once in the
 * constructor; setRect() afterwards changes only position and scale, so resizing costs no new
 * image.
 */
#include "framework/display/ui/SolidRectangle.hpp"

#include <algorithm>
#include <cmath>

namespace halcyon {

namespace {
constexpr int kSide = 4;

platform::PixelImage fill(std::uint32_t rgb, double opacity) {
    platform::PixelImage image;
    image.width = kSide;
    image.height = kSide;
    const double a = std::clamp(opacity, 0.0, 1.0);
    const auto channel = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::lround(c * a));
    };
    // Colour is multiplied by opacity before it is stored: 0xFF8000 at 0.5 gives 128, 64, 0 and
    // alpha 128.
    const std::uint8_t px[4] = {channel((rgb >> 16U) & 0xFFU), channel((rgb >> 8U) & 0xFFU),
                                channel(rgb & 0xFFU),
                                static_cast<std::uint8_t>(std::lround(255 * a))}; // premultiplied
    image.rgba.resize(static_cast<std::size_t>(kSide * kSide * 4));
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        std::copy(px, px + 4, image.rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return image;
}
} // namespace

SolidRectangle::SolidRectangle(double x, double y, double width, double height, std::uint32_t rgb,
                               double opacity)
    : Bitmap(fill(rgb, opacity))
    , color_(rgb) {
    setSmoothing(false);
    setRect(x, y, width, height);
}

void SolidRectangle::setRect(double x, double y, double width, double height) {
    setPosition(x, y);
    // The scale is relative to the bitmap's side of 4, so a width of 200 gives 50.
    setScaleX(width / kSide);
    setScaleY(height / kSide);
}

} // namespace halcyon
