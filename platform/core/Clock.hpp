#pragma once

#include <cstdint>

namespace platform {

// The one source of time for the program: real monotonic time in a window,
// a virtual clock that moves a fixed step per frame in tests and headless runs.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock started.
    [[nodiscard]] virtual double nowSeconds() const = 0;
    [[nodiscard]] std::int64_t nowMs() const { return static_cast<std::int64_t>(nowSeconds() * 1000.0); }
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
