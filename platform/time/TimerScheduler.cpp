/*
 * Keeps timers and one-off delayed calls and fires those that are due when step() runs. Timers are
 * held weakly, so their lifetime lies with their holders; calls are owned here until they run or
 * are dropped. step() reads the clock once, then fires the earliest due entry and searches both
 * lists again, because an action may change either.
 */
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>
#include <limits>

namespace platform {

TimerScheduler::TimerScheduler(const Clock& clock)
    : clock_(clock) {
    timers_.reserve(16);
    calls_.reserve(32);
}

std::shared_ptr<Timer> TimerScheduler::createTimer(std::int64_t periodMs) {
    std::erase_if(timers_, [](const auto& t) { return t.expired(); });
    auto timer = std::make_shared<Timer>(clock_, periodMs);
    timers_.push_back(timer);
    return timer;
}

DelayedCallHandle TimerScheduler::callLater(std::int64_t delayMs, std::function<void()> action) {
    return schedule(delayMs, {}, false, std::move(action));
}

// hasOwner is kept apart because an empty weak_ptr locks to null just as an expired one does. A
// negative delay counts as zero.
DelayedCallHandle TimerScheduler::schedule(std::int64_t delayMs, std::weak_ptr<const void> owner,
                                           bool hasOwner, std::function<void()> action) {
    const DelayedCallHandle handle{nextCallId_++};
    calls_.push_back(Call{handle.id, nowMs() + std::max<std::int64_t>(0, delayMs), std::move(action),
                          std::move(owner), hasOwner});
    return handle;
}

bool TimerScheduler::cancel(DelayedCallHandle handle) {
    return std::erase_if(calls_, [&](const Call& c) { return c.id == handle.id; }) > 0;
}

bool TimerScheduler::isPending(DelayedCallHandle handle) const {
    return std::ranges::any_of(calls_, [&](const Call& c) { return c.id == handle.id; });
}

void TimerScheduler::step() {
    const std::int64_t now = nowMs();
    // Calls scheduled by the actions below wait for the next step, so a call that
    // schedules itself again cannot hold the frame forever.
    const std::uint64_t firstNewCall = nextCallId_;
    for (const auto& weak : timers_) {
        if (auto timer = weak.lock()) {
            timer->beginStep();
        }
    }
    for (;;) {
        Timer* dueTimer = nullptr;
        std::shared_ptr<Timer> keep;
        for (const auto& weak : timers_) {
            auto timer = weak.lock();
            if (timer && timer->running() && timer->nextDueMs() <= now && !timer->mayTick()) {
                timer->skipMissed(now);
                continue;
            }
            if (timer && timer->running() && timer->nextDueMs() <= now &&
                (dueTimer == nullptr || timer->nextDueMs() < dueTimer->nextDueMs())) {
                dueTimer = timer.get();
                // Keeps the timer alive through fire() even if its action drops the last other
                // reference.
                keep = std::move(timer);
            }
        }
        auto dueCall = calls_.end();
        for (auto it = calls_.begin(); it != calls_.end(); ++it) {
            // Strict comparison keeps the earliest created of equal due times: at now = 100, calls
            // due at 95, 90 and 90 run third, first and second.
            if (it->id < firstNewCall && it->dueMs <= now &&
                (dueCall == calls_.end() || it->dueMs < dueCall->dueMs)) {
                dueCall = it;
            }
        }
        const std::int64_t timerDue =
            dueTimer ? dueTimer->nextDueMs() : std::numeric_limits<std::int64_t>::max();
        if (dueTimer != nullptr && (dueCall == calls_.end() || timerDue <= dueCall->dueMs)) {
            dueTimer->fire();
            continue;
        }
        if (dueCall == calls_.end()) {
            break;
        }
        // Moved out before running, since the action may reallocate calls_; inside it, isPending()
        // and cancel() already return false for this call.
        Call call = std::move(*dueCall);
        calls_.erase(dueCall);
        if (call.hasOwner) {
            // Held until the action returns, so the owner cannot die midway.
            const auto owner = call.owner.lock();
            if (!owner) {
                continue;
            }
            call.action();
        } else if (call.action) {
            call.action();
        }
    }
    std::erase_if(timers_, [](const auto& t) { return t.expired(); });
}

void TimerScheduler::install(FrameLoop& loop) {
    // Captures this, so the scheduler must outlive the loop's calls.
    loop.add(FramePhase::Timers, [this](double) { step(); });
}

} // namespace platform
