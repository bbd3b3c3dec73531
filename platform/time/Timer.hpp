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
    [[nodiscard]] std::int64_t nextDueMs() const { return nextDueMs_; }

    // Scheduler only: one tick that was due at nextDueMs().
    void fire();

private:
    const Clock& clock_;
    std::int64_t periodMs_;
    std::int64_t nextDueMs_ = 0;
    std::int64_t count_ = 0;
    bool running_ = false;
    // Shared so a tick can replace its own handler without destroying the running one, and
    // without copying the handler on every tick.
    std::shared_ptr<const Tick> onTick_;
};

} // namespace platform
