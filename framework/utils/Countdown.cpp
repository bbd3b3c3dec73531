/*
 * Counts a time span down on a frame task and writes the remaining time to a text target, running
 * an optional action at the end. start() and stop() add and remove the same task, and the running
 * flag turns repeated calls into no-ops.
 */
#include "framework/utils/Countdown.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Snippets.hpp"

HALCYON_REGISTER_CLASS(halcyon::Countdown, "halcyon.utils::Countdown")

namespace halcyon {

Countdown::Countdown(TextTarget textField, TimeSpan timeSpan, std::function<void()> onComplete)
    : textField_(std::move(textField))
    , timeSpan_(timeSpan)
    , onComplete_(std::move(onComplete))
    , task_(TaskFunc::guarded(alive_, [this](const FrameEvent&) { onFrame(); })) {}

Countdown::~Countdown() {
    // Our task may still be scheduled; its guard goes with us, so it can never call us.
    alive_.reset();
}

void Countdown::start() {
    if (running_) {
        return;
    }
    // Kept so that removal names the same screen the task was added under, even if another is
    // current by then.
    owner_ = NavigationController::getInstance().currentScreenRef();
    Updater::getInstance().addTask(task_, owner_);
    running_ = true;
}

void Countdown::stop() {
    if (!running_) {
        return;
    }
    Updater::getInstance().removeTask(task_, owner_);
    running_ = false;
}

std::string Countdown::text() const {
    return Snippets::toNDigitFormat(timeSpan_.hours()) + ":" + Snippets::toNDigitFormat(timeSpan_.minutes()) +
           ":" + Snippets::toNDigitFormat(timeSpan_.seconds());
}

void Countdown::onFrame() {
    // At 60 fps a frame takes off about 16.67 ms, so one second lasts about 60 frames.
    timeSpan_._totalMilliseconds -= 1000.0 / Core::getInstance().fps;
    textField_.setText(text());
    if (timeSpan_.totalMilliseconds() <= 0) {
        // Removed before the action runs; with the flag still set, start() does nothing until
        // stop() clears it.
        Updater::getInstance().removeTask(task_, owner_); // the running flag stays set
        if (onComplete_) {
            onComplete_();
        }
    }
}

} // namespace halcyon
