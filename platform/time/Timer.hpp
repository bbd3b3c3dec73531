#pragma once

#include "platform/core/Clock.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A repeating timer with a period in milliseconds. It ticks from TimerScheduler::step, once
// for every period that has passed, late periods included, so a stalled frame catches up
// with the same ticks in the same order every run. Made by TimerScheduler::createTimer; the
// clock it reads must outlive it.
class Timer {
public:
    using Tick = std::function<void()>;

    Timer(const Clock& clock, std::int64_t periodMs);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts counting a full period from now; does nothing while running.
    void start();
    void stop();
    // Stops and clears the tick count.
    void reset();
    [[nodiscard]] bool running() const { return running_; }

    void setOnTick(Tick tick) { onTick_ = std::make_shared<const Tick>(std::move(tick)); }
    void clearOnTick() { onTick_.reset(); }
    [[nodiscard]] std::int64_t periodMs() const { return periodMs_; }
    // Takes effect from the next tick; periods below 1 ms are taken as 1 ms.
    void setPeriodMs(std::int64_t periodMs);
    [[nodiscard]] std::int64_t currentCount() const { return count_; }
    // At most this many ticks in one scheduler step (0, the default, catches up on every
    // missed period). Periods beyond the limit are skipped, not delayed, so a player driven
    // by the timer does not burst after a long stall.
    void setMaxTicksPerStep(int ticks) { maxTicksPerStep_ = ticks < 0 ? 0 : ticks; }
    [[nodiscard]] int maxTicksPerStep() const { return maxTicksPerStep_; }
    [[nodiscard]] std::int64_t nextDueMs() const { return nextDueMs_; }

    // The clock in whole milliseconds, with a nanosecond of slack: a virtual clock that sums
    // 1/60 s thirty times stands at 0.49999999999999994 s, which is 500 ms, not 499.
    [[nodiscard]] static std::int64_t millisecondsOf(const Clock& clock);

    // Scheduler only: one tick that was due at nextDueMs().
    void fire();
    // Scheduler only: a new step begins at nowMs; skips what the tick limit leaves out.
    void beginStep();
    [[nodiscard]] bool mayTick() const { return maxTicksPerStep_ == 0 || ticksThisStep_ < maxTicksPerStep_; }
    void skipMissed(std::int64_t nowMs);

private:
    const Clock& clock_;
    std::int64_t periodMs_;
    std::int64_t nextDueMs_ = 0;
    std::int64_t count_ = 0;
    int maxTicksPerStep_ = 0;
    int ticksThisStep_ = 0;
    bool running_ = false;
    // Shared so a tick can replace its own handler without destroying the running one, and
    // without copying the handler on every tick.
    std::shared_ptr<const Tick> onTick_;
};

} // namespace platform
