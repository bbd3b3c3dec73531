#pragma once

#include "platform/tween/Animation.hpp"
#include "platform/tween/ErasedProperty.hpp"
#include "platform/tween/TweenOptions.hpp"

#include <functional>
#include <span>
#include <vector>

namespace platform {

// A chain of steps on one target; a single tween is a chain of one step. Each step animates
// some properties to, from or between values, or just waits, or calls an action.
// The engine reuses finished chains: their step and property lists keep their capacity, so a
// tween started in steady play allocates nothing once the lists have grown to fit.
class PropertyTween final : public Animation {
public:
    enum class Mode : std::uint8_t { To, From, FromTo };

    struct Channel {
        ErasedProperty property;
        Mode mode = Mode::To;
        double from = 0.0;
        double to = 0.0;
    };

    struct Step {
        double duration = 0.0;
        TweenOptions options;
        std::vector<Channel> channels;
    };

    PropertyTween();

    // Appends a step (reusing a slot of an earlier life) with room for this many channels,
    // and returns it for its channels.
    Step& addStep(double duration, TweenOptions options, std::size_t channels = 0);
    // Step slots made so far (the longest chain this record has held).
    [[nodiscard]] std::size_t stepSlots() const { return steps_.size(); }
    void setOnComplete(TweenAction action) { onComplete_ = std::move(action); }
    [[nodiscard]] std::span<Step> steps() { return {steps_.data(), stepCount_}; }
    [[nodiscard]] std::span<const Step> steps() const { return {steps_.data(), stepCount_}; }

    // Ready to run on this target, from its first step.
    void attach(std::weak_ptr<void> target);
    // Lets go of the target and of every action (and what they hold), keeping the storage.
    void recycle();

    bool advance(double dt, void* target) override;
    void begin(void* target) override;

private:
    bool beginStep(Step& step, void* target);
    void apply(const Step& step, void* target, double easedProgress) const;
    // Progress of the step at local time t (after its delay), in [0, 1], direction applied.
    [[nodiscard]] static double progressAt(const Step& step, double t);

    std::vector<Step> steps_; // slots [0, stepCount_) are in use; the rest wait for reuse
    std::size_t stepCount_ = 0;
    TweenAction onComplete_;
    std::size_t index_ = 0;
    double time_ = 0.0; // seconds into the current step, its delay included
    bool stepStarted_ = false;
};

} // namespace platform
