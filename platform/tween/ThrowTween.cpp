#include "platform/tween/ThrowTween.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {

constexpr double kEpsilon = 1e-9;

// How far the curve strays outside [low, high] at its worst.
double excursion(const ThrowTween::Plan& plan, double low, double high) {
    const double d = plan.end - plan.start;
    const double m = plan.slope;
    // x'(s) = (3m - 6d) s^2 + (6d - 4m) s + m
    const double a = 3.0 * m - 6.0 * d;
    const double b = 6.0 * d - 4.0 * m;
    const double c = m;
    std::array<double, 4> points{0.0, 1.0, -1.0, -1.0};
    if (std::abs(a) < kEpsilon) {
        if (std::abs(b) > kEpsilon) {
            points[2] = -c / b;
        }
    } else {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            points[2] = (-b - root) / (2.0 * a);
            points[3] = (-b + root) / (2.0 * a);
        }
    }
    double worst = 0.0;
    for (const double s : points) {
        if (s < 0.0 || s > 1.0) {
            continue;
        }
        const double x = plan.valueAt(s);
        worst = std::max({worst, low - x, x - high});
    }
    return worst;
}

} // namespace

double ThrowTween::Plan::valueAt(double s) const {
    const double s2 = s * s;
    const double s3 = s2 * s;
    return start + (end - start) * (3.0 * s2 - 2.0 * s3) + slope * (s - 2.0 * s2 + s3);
}

ThrowTween::Plan ThrowTween::plan(double start, const ThrowOptions& options) {
    const double low = std::min(options.minValue, options.maxValue);
    const double high = std::max(options.minValue, options.maxValue);
    const double resistance = std::max(options.resistance, kEpsilon);
    const double minDuration = std::max(0.0, options.minDuration);
    const double maxDuration = std::max(minDuration, options.maxDuration);
    const double v = options.velocity;

    // Where and when the value would stop under constant deceleration.
    const double naturalTime = std::abs(v) / resistance;
    const double naturalEnd = start + v * naturalTime / 2.0;

    Plan plan;
    plan.start = start;
    plan.end = std::clamp(naturalEnd, low, high);
    const double distance = std::abs(plan.end - start);
    const bool inside = start >= low && start <= high && naturalEnd >= low && naturalEnd <= high;
    if (inside) {
        plan.duration = std::clamp(naturalTime, minDuration, maxDuration);
        // Never faster than the plain ease-out to the natural end, so the curve does not turn back.
        const double slope = std::min(std::abs(v) * plan.duration, 2.0 * distance);
        plan.slope = std::copysign(slope, v);
        return plan;
    }

    // Stopped by a bound, or coming back from outside: take as long as coming to rest over that
    // distance under the resistance would, and let the thrown speed carry the value past the
    // bound only as far as allowed.
    plan.duration = std::clamp(std::sqrt(2.0 * distance / resistance), minDuration, maxDuration);
    plan.slope = v * plan.duration;
    const double allowed = resistance * options.overshoot * options.overshoot / 2.0;
    const double reachLow = std::min(low, start);
    const double reachHigh = std::max(high, start);
    if (excursion(plan, reachLow, reachHigh) > allowed) {
        const double full = plan.slope;
        double fits = 0.0;
        double fails = 1.0;
        for (int i = 0; i < 48; ++i) {
            const double k = (fits + fails) / 2.0;
            plan.slope = full * k;
            (excursion(plan, reachLow, reachHigh) > allowed ? fails : fits) = k;
        }
        plan.slope = full * fits;
    }
    return plan;
}

ThrowTween::ThrowTween(std::weak_ptr<void> target, ErasedProperty property, ThrowOptions options)
    : Animation(std::move(target))
    , property_(std::move(property))
    , options_(std::move(options)) {}

void ThrowTween::begin(void* target) {
    plan_ = plan(property_.get(target), options_);
}

bool ThrowTween::advance(double dt, void* target) {
    time_ += dt;
    const bool done = time_ + kEpsilon >= plan_.duration;
    property_.set(target, done ? plan_.end : plan_.valueAt(time_ / plan_.duration));
    if (options_.onUpdate) {
        options_.onUpdate();
        if (stopped()) {
            return false;
        }
    }
    if (!done) {
        return true;
    }
    if (options_.onComplete) {
        options_.onComplete();
    }
    return false;
}

} // namespace platform
