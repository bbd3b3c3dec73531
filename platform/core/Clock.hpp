#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The one source of time for the program: real monotonic time in a window,
// a virtual clock that moves a fixed step per frame in tests and headless runs.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock started.
    [[nodiscard]] virtual double nowSeconds() const = 0;
    // Whole milliseconds; a hair of slack so that sums of frame steps (30 x 1/60 s adds up
    // to 0.49999999999999994 s) read as the millisecond they stand for.
    [[nodiscard]] std::int64_t nowMs() const {
        return static_cast<std::int64_t>(std::floor(nowSeconds() * 1000.0 + 1e-6));
    }
};

class SteadyClock final : public Clock {
public:
    SteadyClock();
    [[nodiscard]] double nowSeconds() const override;

private:
    std::int64_t startNs_;
};

class VirtualClock final : public Clock {
public:
    [[nodiscard]] double nowSeconds() const override { return now_; }
    void advance(double seconds) { now_ += seconds; }
    void set(double seconds) { now_ = seconds; }

private:
    double now_ = 0.0;
};

} // namespace platform
