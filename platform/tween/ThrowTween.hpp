#pragma once

#include "platform/tween/Animation.hpp"
#include "platform/tween/ErasedProperty.hpp"
#include "platform/tween/ThrowOptions.hpp"

#include <functional>

namespace platform {

// Moves one value along a smooth curve that leaves with the thrown velocity and arrives at
// rest at an end point inside the bounds. A value that starts outside the bounds is brought
// back to the nearest bound.
class ThrowTween final : public Animation {
public:
    // The curve a throw follows: a cubic from `start` (slope `slope` per unit of progress)
    // to `end` (slope 0) over `duration` seconds.
    struct Plan {
        double start = 0.0;
        double end = 0.0;
        double slope = 0.0;
        double duration = 0.0;
        [[nodiscard]] double valueAt(double s) const;
    };

    ThrowTween(std::weak_ptr<void> target, ErasedProperty property, ThrowOptions options);

    void begin(void* target) override;
    bool advance(double dt, void* target) override;

    [[nodiscard]] static Plan plan(double start, const ThrowOptions& options);

private:
    ErasedProperty property_;
    ThrowOptions options_;
    Plan plan_;
    double time_ = 0.0;
};

} // namespace platform
