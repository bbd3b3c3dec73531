#pragma once

#include "platform/tween/PropertyTween.hpp"
#include "platform/tween/TweenHandle.hpp"
#include "platform/tween/TweenOptions.hpp"
#include "platform/tween/TweenProperties.hpp"
#include "platform/tween/TweenProperty.hpp"
#include "platform/tween/TweenRange.hpp"
#include "platform/tween/TweenValue.hpp"

#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace platform {

class TweenEngine;

// What a record is taken for: a chain of steps, or a single step.
enum class TweenRoom { Chain, OneStep };

// Builds a chain of steps on one target, played one after another; start() hands it to the
// engine. Every step keeps its own delay, ease, repeats and actions. The chain is built
// straight into a record the engine lends (a finished one when it has any).
template <class T> class TweenSequence {
public:
    TweenSequence(TweenEngine& engine, std::shared_ptr<T> target, TweenRoom room = TweenRoom::Chain);

    TweenSequence& to(double duration, std::initializer_list<TweenValue<T>> values,
                      TweenOptions options = {}) {
        return add(duration, std::span(values.begin(), values.size()), PropertyTween::Mode::To,
                   std::move(options));
    }
    TweenSequence& to(double duration, const std::vector<TweenValue<T>>& values, TweenOptions options = {}) {
        return add(duration, std::span(values), PropertyTween::Mode::To, std::move(options));
    }
    // From the given values to where the properties stand when the step begins.
    TweenSequence& from(double duration, std::initializer_list<TweenValue<T>> values,
                        TweenOptions options = {}) {
        return add(duration, std::span(values.begin(), values.size()), PropertyTween::Mode::From,
                   std::move(options));
    }
    TweenSequence& from(double duration, const std::vector<TweenValue<T>>& values,
                        TweenOptions options = {}) {
        return add(duration, std::span(values), PropertyTween::Mode::From, std::move(options));
    }
    TweenSequence& fromTo(double duration, std::initializer_list<TweenRange<T>> ranges,
                          TweenOptions options = {}) {
        return addRanges(duration, std::span(ranges.begin(), ranges.size()), std::move(options));
    }
    TweenSequence& fromTo(double duration, const std::vector<TweenRange<T>>& ranges,
                          TweenOptions options = {}) {
        return addRanges(duration, std::span(ranges), std::move(options));
    }
    TweenSequence& wait(double seconds) {
        if (tween_) {
            tween_->addStep(seconds, {});
        }
        return *this;
    }
    TweenSequence& call(TweenAction action) {
        if (tween_) {
            TweenOptions options;
            options.onComplete = std::move(action);
            tween_->addStep(0.0, std::move(options));
        }
        return *this;
    }
    // Runs after the last step.
    TweenSequence& onComplete(TweenAction action) {
        if (tween_) {
            tween_->setOnComplete(std::move(action));
        }
        return *this;
    }

    // Hands the chain to the engine; a second start has nothing left to start.
    TweenHandle start();

private:
    TweenSequence& add(double duration, std::span<const TweenValue<T>> values, PropertyTween::Mode mode,
                       TweenOptions options) {
        if (tween_) {
            auto& channels = tween_->addStep(duration, std::move(options), values.size()).channels;
            for (const auto& value : values) {
                // To: the end is given. From: the start is given.
                channels.push_back(
                    PropertyTween::Channel{value.property.erased(), mode, value.value, value.value});
            }
        }
        return *this;
    }
    TweenSequence& addRanges(double duration, std::span<const TweenRange<T>> ranges, TweenOptions options) {
        if (tween_) {
            auto& channels = tween_->addStep(duration, std::move(options), ranges.size()).channels;
            for (const auto& range : ranges) {
                channels.push_back(PropertyTween::Channel{range.property.erased(),
                                                          PropertyTween::Mode::FromTo, range.from, range.to});
            }
        }
        return *this;
    }

    TweenEngine& engine_;
    std::shared_ptr<T> target_;
    std::unique_ptr<PropertyTween> tween_;
};

} // namespace platform
