#pragma once

#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/time/DelayedCallHandle.hpp"
#include "platform/time/Timer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Fires due timers and delayed calls, on the main thread, once per frame. Everything due is
// fired in order of due time (timers before calls on a tie, then in order of creation), so
// runs on the virtual clock repeat exactly.
class TimerScheduler {
public:
    explicit TimerScheduler(const Clock& clock);
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // The caller owns the timer; the scheduler forgets it once it is gone.
    [[nodiscard]] std::shared_ptr<Timer> createTimer(std::int64_t periodMs);

    // Runs the action once after delayMs (never within the step that scheduled it).
    DelayedCallHandle callLater(std::int64_t delayMs, std::function<void()> action);
    // The same, but only while the owner is alive: a disposed owner is never called.
    template <class Owner>
    DelayedCallHandle callLater(std::int64_t delayMs, const std::shared_ptr<Owner>& owner,
                                std::function<void()> action) {
        return schedule(delayMs, std::weak_ptr<const void>(owner), true, std::move(action));
    }
    // True if the call was still pending; it will not run.
    bool cancel(DelayedCallHandle handle);
    [[nodiscard]] bool isPending(DelayedCallHandle handle) const;

    // The monotonic millisecond counter.
    [[nodiscard]] std::int64_t nowMs() const { return Timer::millisecondsOf(clock_); }
    [[nodiscard]] const Clock& clock() const { return clock_; }

    void step();
    // Fires in the frame's timer phase, before the completions.
    void install(FrameLoop& loop);

private:
    struct Call {
        std::uint64_t id = 0;
        std::int64_t dueMs = 0;
        std::function<void()> action;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
    };

    DelayedCallHandle schedule(std::int64_t delayMs, std::weak_ptr<const void> owner, bool hasOwner,
                               std::function<void()> action);

    const Clock& clock_;
    std::vector<std::weak_ptr<Timer>> timers_;
    std::vector<Call> calls_;
    std::uint64_t nextCallId_ = 1;
};

} // namespace platform
