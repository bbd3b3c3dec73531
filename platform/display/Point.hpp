#pragma once

namespace platform {

// A position in some object's coordinate space.
struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace platform
