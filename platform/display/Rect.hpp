#pragma once

#include <algorithm>

namespace platform {

// An axis-aligned rectangle; an empty one (width or height <= 0) contains nothing.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    [[nodiscard]] bool empty() const { return width <= 0.0 || height <= 0.0; }
    [[nodiscard]] double right() const { return x + width; }
    [[nodiscard]] double bottom() const { return y + height; }
    [[nodiscard]] bool contains(double px, double py) const {
        return !empty() && px >= x && px < x + width && py >= y && py < y + height;
    }
    // The smallest rectangle holding both; an empty side is ignored.
    [[nodiscard]] Rect united(const Rect& o) const {
        if (o.empty()) {
            return *this;
        }
        if (empty()) {
            return o;
        }
        const double l = std::min(x, o.x);
        const double t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace platform
