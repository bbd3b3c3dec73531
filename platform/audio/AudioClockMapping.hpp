#pragma once

#include <cstdint>

namespace platform {

// Maps the frame clock to the audio clock of a real-time device. Each device buffer is
// stamped with its first frame and the frame-clock time it was made. A small tracking
// filter follows both the offset between the two clocks and their relative rate (a sound
// card's crystal is not the CPU's), so one late callback does not move the grid and a
// device that runs a little fast or slow is still followed exactly.
// A sound due at a frame-clock time is placed `latency` later, counted from when the first
// frame of a just-made buffer is heard (one buffer after it is made).
class AudioClockMapping {
public:
    AudioClockMapping(int bufferFrames, double latencySeconds);

    // A buffer starting at `frame` was made at `clockSeconds` on the frame clock. The same
    // stamp seen again is ignored.
    void observe(std::int64_t frame, double clockSeconds);
    // Before any stamp: the device has rendered `frames` by `clockSeconds`.
    void assume(std::int64_t frames, double clockSeconds);

    [[nodiscard]] double audioTimeFor(double clockSeconds) const;
    // The frame-clock time at which the frame at audioSeconds is heard.
    [[nodiscard]] double heardAt(double audioSeconds) const;
    void setLatency(double seconds) { latency_ = seconds; }
    [[nodiscard]] double latency() const { return latency_; }
    [[nodiscard]] bool stamped() const { return stamped_; }
    // Audio seconds per frame-clock second, minus one.
    [[nodiscard]] double drift() const { return drift_; }

    // Filter gains per stamp: the offset takes this share of each surprise...
    static constexpr double kOffsetGain = 0.1;
    // ...and the rate this much (critically damped for the offset gain).
    static constexpr double kDriftGain = kOffsetGain * kOffsetGain / (2.0 - kOffsetGain);
    static constexpr double kMaxDrift = 0.2;

private:
    [[nodiscard]] double offsetAt(double clockSeconds) const;

    double bufferSeconds_;
    double latency_;
    double offset_ = 0.0; // audio-clock seconds minus frame-clock seconds, at lastClock_
    double drift_ = 0.0;
    double lastClock_ = 0.0;
    std::int64_t lastFrame_ = -1;
    bool stamped_ = false;
};

} // namespace platform
