#pragma once

#include "platform/tween/Animation.hpp"
#include "platform/tween/TweenOptions.hpp"

#include <functional>
#include <vector>

namespace platform {

// A chain of steps on one target; a single tween is a chain of one step. Each step animates
// some properties to, from or between values, or just waits, or calls an action.
class PropertyTween final : public Animation {
public:
    enum class Mode : std::uint8_t { To, From, FromTo };

    struct Channel {
        std::function<double(const void*)> get;
        std::function<void(void*, double)> set;
        Mode mode = Mode::To;
        double from = 0.0;
        double to = 0.0;
    };

    struct Step {
        double duration = 0.0;
        TweenOptions options;
        std::vector<Channel> channels;
    };

    PropertyTween(std::weak_ptr<void> target, std::vector<Step> steps, std::function<void()> onComplete);

    bool advance(double dt, void* target) override;
    void begin(void* target) override;

private:
    bool beginStep(Step& step, void* target);
    void apply(const Step& step, void* target, double easedProgress) const;
    // Progress of the step at local time t (after its delay), in [0, 1], direction applied.
    [[nodiscard]] static double progressAt(const Step& step, double t);

    std::vector<Step> steps_;
    std::function<void()> onComplete_;
    std::size_t index_ = 0;
    double time_ = 0.0; // seconds into the current step, its delay included
    bool stepStarted_ = false;
};

} // namespace platform
