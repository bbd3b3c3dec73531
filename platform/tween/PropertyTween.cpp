#include "platform/tween/PropertyTween.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Frame times are sums of binary fractions; compare with a little slack so that a 0.15 s
// tween at 1/60 s frames takes exactly nine frames.
constexpr double kEpsilon = 1e-9;

} // namespace

PropertyTween::PropertyTween()
    : Animation(std::weak_ptr<void>()) {
    steps_.reserve(2);
}

PropertyTween::Step& PropertyTween::addStep(double duration, TweenOptions options, std::size_t channels) {
    if (stepCount_ == steps_.size()) {
        steps_.emplace_back();
    }
    Step& step = steps_[stepCount_++];
    step.duration = duration;
    step.options = std::move(options);
    step.channels.clear();
    step.channels.reserve(channels);
    return step;
}

void PropertyTween::attach(std::weak_ptr<void> target) {
    retarget(std::move(target));
    index_ = 0;
    time_ = 0.0;
    stepStarted_ = false;
}

void PropertyTween::recycle() {
    retarget(std::weak_ptr<void>());
    stop();
    // Actions may hold the last reference to something: let go of them now, not at reuse.
    for (Step& step : steps()) {
        step.options = TweenOptions{};
        step.channels.clear();
    }
    stepCount_ = 0;
    onComplete_ = nullptr;
    index_ = 0;
    time_ = 0.0;
    stepStarted_ = false;
}

void PropertyTween::begin(void* target) {
    if (stepCount_ == 0) {
        return;
    }
    for (auto& channel : steps_.front().channels) {
        if (channel.mode == Mode::From) {
            channel.to = channel.property.get(target);
            channel.property.set(target, channel.from);
        } else if (channel.mode == Mode::FromTo) {
            channel.property.set(target, channel.from);
        }
    }
}

bool PropertyTween::beginStep(Step& step, void* target) {
    for (auto& channel : step.channels) {
        switch (channel.mode) {
        case Mode::To:
            channel.from = channel.property.get(target);
            break;
        case Mode::From:
            // The first step took its end value when it was created; later steps take it now.
            if (&step != &steps_.front()) {
                channel.to = channel.property.get(target);
            }
            break;
        case Mode::FromTo:
            break;
        }
    }
    if (step.options.onStart) {
        step.options.onStart();
    }
    return !stopped();
}

double PropertyTween::progressAt(const Step& step, double t) {
    if (step.duration <= kEpsilon) {
        return 1.0;
    }
    const double cycle = std::floor((t + kEpsilon) / step.duration);
    double p = (t - cycle * step.duration) / step.duration;
    p = std::clamp(p, 0.0, 1.0);
    const bool backwards = step.options.yoyo && std::fmod(cycle, 2.0) == 1.0;
    return backwards ? 1.0 - p : p;
}

void PropertyTween::apply(const Step& step, void* target, double progress) const {
    const double eased = applyEase(step.options.ease, progress);
    for (const auto& channel : step.channels) {
        channel.property.set(target, channel.from + (channel.to - channel.from) * eased);
    }
}

bool PropertyTween::advance(double dt, void* target) {
    time_ += dt;
    while (index_ < stepCount_) {
        Step& step = steps_[index_];
        if (!stepStarted_) {
            if (time_ + kEpsilon < step.options.delay) {
                return true;
            }
            stepStarted_ = true;
            if (!beginStep(step, target)) {
                return false;
            }
        }
        const double local = time_ - step.options.delay;
        const bool forever = step.options.repeat < 0;
        if (forever && step.duration <= kEpsilon) {
            apply(step, target, 1.0); // a looping step of no length holds its end value
            return true;
        }
        const double runs = forever ? 0.0 : static_cast<double>(step.options.repeat) + 1.0;
        const double total = step.duration * runs;
        if (forever || local + kEpsilon < total) {
            apply(step, target, progressAt(step, local));
            if (step.options.onUpdate) {
                step.options.onUpdate();
            }
            return !stopped();
        }
        // The step is over: its last run ends at the end values, or at the start values
        // when that run played backwards.
        const bool endsBackwards = step.options.yoyo && step.options.repeat % 2 == 1;
        apply(step, target, endsBackwards ? 0.0 : 1.0);
        if (step.options.onUpdate) {
            step.options.onUpdate();
            if (stopped()) {
                return false;
            }
        }
        if (step.options.onComplete) {
            step.options.onComplete();
            if (stopped()) {
                return false;
            }
        }
        time_ = local - total; // the rest of this frame goes to the next step
        stepStarted_ = false;
        ++index_;
    }
    if (onComplete_) {
        onComplete_();
    }
    return false;
}

} // namespace platform
