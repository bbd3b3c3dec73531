#include "platform/time/Timer.hpp"

#include <algorithm>

namespace platform {

Timer::Timer(const Clock& clock, std::int64_t periodMs)
    : clock_(clock)
    , periodMs_(std::max<std::int64_t>(1, periodMs)) {}

void Timer::start() {
    if (running_) {
        return;
    }
    running_ = true;
    nextDueMs_ = clock_.nowMs() + periodMs_;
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

void Timer::fire() {
    nextDueMs_ += periodMs_;
    ++count_;
    if (onTick_ && *onTick_) {
        const std::shared_ptr<const Tick> running = onTick_;
        (*running)();
    }
}

} // namespace platform
