#pragma once

#include "platform/tween/PropertyTween.hpp"
#include "platform/tween/TweenHandle.hpp"
#include "platform/tween/TweenOptions.hpp"
#include "platform/tween/TweenProperties.hpp"
#include "platform/tween/TweenProperty.hpp"
#include "platform/tween/TweenRange.hpp"
#include "platform/tween/TweenValue.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace platform {

class TweenEngine;

// Builds a chain of steps on one target, played one after another; start() hands it to the
// engine. Every step keeps its own delay, ease, repeats and actions.
template <class T> class TweenSequence {
public:
    TweenSequence(TweenEngine& engine, std::shared_ptr<T> target)
        : engine_(engine)
        , target_(std::move(target)) {}

    TweenSequence& to(double duration, const std::vector<TweenValue<T>>& values, TweenOptions options = {}) {
        return add(duration, values, PropertyTween::Mode::To, std::move(options));
    }
    // From the given values to where the properties stand when the step begins.
    TweenSequence& from(double duration, const std::vector<TweenValue<T>>& values,
                        TweenOptions options = {}) {
        return add(duration, values, PropertyTween::Mode::From, std::move(options));
    }
    TweenSequence& fromTo(double duration, const std::vector<TweenRange<T>>& ranges,
                          TweenOptions options = {}) {
        PropertyTween::Step step{duration, std::move(options), {}};
        for (const auto& range : ranges) {
            step.channels.push_back(
                channel(range.property, PropertyTween::Mode::FromTo, range.from, range.to));
        }
        steps_.push_back(std::move(step));
        return *this;
    }
    TweenSequence& wait(double seconds) {
        steps_.push_back(PropertyTween::Step{seconds, {}, {}});
        return *this;
    }
    TweenSequence& call(std::function<void()> action) {
        TweenOptions options;
        options.onComplete = std::move(action);
        steps_.push_back(PropertyTween::Step{0.0, std::move(options), {}});
        return *this;
    }
    // Runs after the last step.
    TweenSequence& onComplete(std::function<void()> action) {
        onComplete_ = std::move(action);
        return *this;
    }

    TweenHandle start();

private:
    static PropertyTween::Channel channel(const TweenProperty<T>& property, PropertyTween::Mode mode,
                                          double from, double to) {
        return PropertyTween::Channel{
            [get = property.getter()](const void* t) { return get(*static_cast<const T*>(t)); },
            [set = property.setter()](void* t, double v) { set(*static_cast<T*>(t), v); }, mode, from, to};
    }

    TweenSequence& add(double duration, const std::vector<TweenValue<T>>& values, PropertyTween::Mode mode,
                       TweenOptions options) {
        PropertyTween::Step step{duration, std::move(options), {}};
        for (const auto& value : values) {
            // To: the end is given. From: the start is given.
            step.channels.push_back(channel(value.property, mode, value.value, value.value));
        }
        steps_.push_back(std::move(step));
        return *this;
    }

    TweenEngine& engine_;
    std::shared_ptr<T> target_;
    std::vector<PropertyTween::Step> steps_;
    std::function<void()> onComplete_;
};

} // namespace platform
