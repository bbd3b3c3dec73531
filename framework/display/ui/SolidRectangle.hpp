#pragma once

#include "platform/display/Bitmap.hpp"

#include <cstdint>

namespace halcyon {

// A rectangle of one colour (RGB) and opacity, drawn once from a few pixels and scaled.
class SolidRectangle : public platform::Bitmap {
public:
    SolidRectangle(double x, double y, double width, double height, std::uint32_t rgb, double opacity = 1.0);

    [[nodiscard]] std::uint32_t color() const { return color_; }
    // Covers another rectangle, in the parent's units.
    void setRect(double x, double y, double width, double height);

private:
    std::uint32_t color_;
};

} // namespace halcyon
