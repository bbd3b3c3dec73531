/*
 * Turns linear progress into eased progress with closed formulas and no stored state. applyEase()
 * picks the curve, and the three bounce curves share bounceOut(), mirrored or scaled to half size.
 * Progress is not clamped here.
 */
#include "platform/tween/Ease.hpp"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;

// Four parabolas of equal curvature that meet at height 1: at t = 1 / 2.75 the first reaches 1,
// and the second starts at 0.25 + 0.75 = 1 before dipping to 0.75.
double bounceOut(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d) {
        return n * t * t;
    }
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

} // namespace

double applyEase(Ease ease, double t) {
    using std::numbers::pi;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::SineIn:
        return 1.0 - std::cos(t * pi / 2.0);
    case Ease::SineOut:
        return std::sin(t * pi / 2.0);
    case Ease::SineInOut:
        return -(std::cos(pi * t) - 1.0) / 2.0;
    case Ease::BackIn:
        return (kBack + 1.0) * t * t * t - kBack * t * t;
    case Ease::BackOut: {
        const double u = t - 1.0;
        return 1.0 + (kBack + 1.0) * u * u * u + kBack * u * u;
    }
    case Ease::BackInOut: {
        const double u = 2.0 * t;
        if (t < 0.5) {
            return u * u * ((kBackInOut + 1.0) * u - kBackInOut) / 2.0;
        }
        // Both halves give 0.5 at t = 0.5, where u = 1 and w = -1, so the curve has no jump.
        const double w = u - 2.0;
        return (w * w * ((kBackInOut + 1.0) * w + kBackInOut) + 2.0) / 2.0;
    }
    case Ease::BounceIn:
        return 1.0 - bounceOut(1.0 - t);
    case Ease::BounceOut:
        return bounceOut(t);
    case Ease::BounceInOut:
        return t < 0.5 ? (1.0 - bounceOut(1.0 - 2.0 * t)) / 2.0 : (1.0 + bounceOut(2.0 * t - 1.0)) / 2.0;
    }
    return t;
}

} // namespace platform
