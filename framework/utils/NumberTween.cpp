/*
 * Steps a number from one value to another once per frame and writes it to a label, ending on the
 * exact target. start() works out the duration and step and hands onFrame() to the Updater;
 * onFrame() advances the value and calls finish() once the target is reached or passed. finish()
 * removes the task, writes the short form and runs the callback, so sound and callback belong
 * before start().
 */
#include "framework/utils/NumberTween.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Snippets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

HALCYON_REGISTER_CLASS(halcyon::NumberTween, "halcyon.utils::NumberTween")

namespace halcyon {

namespace {
std::string plainNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, value == std::floor(value) ? "%.0f" : "%g", value);
    return buffer;
}
} // namespace

NumberTween::NumberTween(TextTarget target, double from, double to, double minDuration, double maxDuration)
    : target_(std::move(target))
    , from_(from)
    , to_(to)
    , minDuration_(minDuration)
    , maxDuration_(maxDuration)
    , current_(from) {}

void NumberTween::setSoundEffect(std::string effectURL, double effectInterval) {
    effectURL_ = std::move(effectURL);
    effectInterval_ = effectInterval;
}

void NumberTween::setCallbacks(std::function<void()> onComplete) {
    onComplete_ = std::move(onComplete);
}

void NumberTween::start() {
    current_ = from_;
    effectCounter_ = 0.0;
    finished_ = false;
    // One second per 1000 units, held within the two limits. From 0 to 500 gives 0.5 s, or 30
    // frames, and 16.67 rounds up to a step of 17.
    duration_ = std::clamp(std::fabs(to_ - from_) / 1000.0, minDuration_, maxDuration_);
    step_ = std::ceil((to_ - from_) / (duration_ * 60.0));
    // Large targets skip the count, so the completion callback runs inside start() itself.
    if (to_ > tweenLimit) {
        finish();
        return;
    }
    auto self = std::static_pointer_cast<NumberTween>(shared_from_this());
    task_ = TaskFunc::bind(self, &NumberTween::onFrame);
    Updater::getInstance().addTask(task_, self);
}

void NumberTween::onFrame(const FrameEvent&) {
    current_ += step_;
    target_.setText(plainNumber(current_));
    effectCounter_ += 1.0 / 60.0;
    if (!effectURL_.empty() && effectCounter_ > effectInterval_) {
        effectCounter_ = 0.0;
        if (Core::exists()) {
            Core::getInstance().soundEffects().play(effectURL_);
        }
    }
    // Counting 0 to 500 by 17 reaches 510 on frame 30; finish() then replaces it with 500.
    const bool done = step_ >= 0 ? current_ >= to_ : current_ <= to_;
    if (done) {
        finish();
    }
}

void NumberTween::finish() {
    finished_ = true;
    target_.setText(Snippets::toGMKFormat(to_));
    if (task_) {
        auto self = std::static_pointer_cast<NumberTween>(shared_from_this());
        Updater::getInstance().removeTask(task_, self);
    }
    if (onComplete_) {
        onComplete_();
    }
}

} // namespace halcyon
