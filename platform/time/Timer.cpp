/*
 * Once started, a timer's due time moves by whole periods from the previous due time, so late
 * ticks add no drift.
 */
#include "platform/time/Timer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

Timer::Timer(const Clock& clock, std::int64_t periodMs)
    : clock_(clock)
    , periodMs_(std::max<std::int64_t>(1, periodMs)) {}

std::int64_t Timer::millisecondsOf(const Clock& clock) {
    return static_cast<std::int64_t>(std::floor(clock.nowSeconds() * 1000.0 + 1e-6));
}

void Timer::start() {
    if (running_) {
        return;
    }
    running_ = true;
    nextDueMs_ = millisecondsOf(clock_) + periodMs_;
}

void Timer::stop() {
    running_ = false;
}

void Timer::reset() {
    running_ = false;
    count_ = 0;
}

void Timer::setPeriodMs(std::int64_t periodMs) {
    periodMs_ = std::max<std::int64_t>(1, periodMs);
}

void Timer::beginStep() {
    ticksThisStep_ = 0;
}

void Timer::skipMissed(std::int64_t nowMs) {
    if (nextDueMs_ <= nowMs) {
        // Due at 100 with period 50 and now 220, this adds 150: 250 is the first due time after
        // now.
        nextDueMs_ += ((nowMs - nextDueMs_) / periodMs_ + 1) * periodMs_;
    }
}

void Timer::fire() {
    // Advanced before the handler runs, so a handler that stops and restarts the timer keeps its
    // new due time.
    nextDueMs_ += periodMs_;
    ++count_;
    ++ticksThisStep_;
    if (onTick_ && *onTick_) {
        const std::shared_ptr<const Tick> running = onTick_;
        (*running)();
    }
}

} // namespace platform
