#pragma once

#include "platform/display/Point.hpp"
#include "platform/display/Rect.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// (P * C) applies C first, then P, so a world matrix is parent * local.
struct Affine {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    // Scale, then rotate (degrees, clockwise on a y-down screen), then translate.
    [[nodiscard]] static Affine fromTransform(double x, double y, double scaleX, double scaleY,
                                              double rotationDeg) {
        double s = 0.0;
        double co = 1.0;
        sinCosDegrees(rotationDeg, s, co);
        return {co * scaleX, s * scaleX, -s * scaleY, co * scaleY, x, y};
    }
    [[nodiscard]] static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    [[nodiscard]] static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    [[nodiscard]] Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    [[nodiscard]] Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    [[nodiscard]] double determinant() const { return a * d - b * c; }
    // A degenerate transform (a zero scale) has no inverse; it maps everything to infinity.
    [[nodiscard]] Affine inverted() const {
        const double det = determinant();
        if (det == 0.0) {
            const double inf = HUGE_VAL;
            return {0, 0, 0, 0, inf, inf};
        }
        const double id = 1.0 / det;
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    // Bounding box of a transformed rectangle.
    [[nodiscard]] Rect mapRect(const Rect& r) const {
        const Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.right(), r.bottom()}),
                            apply({r.x, r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (const Point& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }

    friend bool operator==(const Affine&, const Affine&) = default;

private:
    // Exact values at multiples of 90 degrees, so right-angle turns stay pixel exact.
    static void sinCosDegrees(double deg, double& s, double& co) {
        const double r = std::fmod(deg, 360.0);
        const double n = r < 0 ? r + 360.0 : r;
        if (n == 0.0) {
            s = 0.0, co = 1.0;
        } else if (n == 90.0) {
            s = 1.0, co = 0.0;
        } else if (n == 180.0) {
            s = 0.0, co = -1.0;
        } else if (n == 270.0) {
            s = -1.0, co = 0.0;
        } else {
            const double rad = n * (M_PI / 180.0);
            s = std::sin(rad);
            co = std::cos(rad);
        }
    }
};

} // namespace platform
