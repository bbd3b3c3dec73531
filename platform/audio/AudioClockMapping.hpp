#pragma once

#include <cstdint>

namespace platform {

// Maps the frame clock to the audio clock of a real-time device. Each device buffer is
// stamped with its first frame and the frame-clock time it was made; the offset between
// the two clocks is smoothed over stamps, so one late callback does not move the grid.
// A sound due at a frame-clock time is then placed `latency` later, counted from when the
// first frame of a just-made buffer is heard (one buffer after it is made).
class AudioClockMapping {
public:
    AudioClockMapping(int bufferFrames, double latencySeconds);

    // A buffer starting at `frame` was made at `clockSeconds` on the frame clock.
    void observe(std::int64_t frame, double clockSeconds);
    // Before any stamp: the device has rendered `frames` by `clockSeconds`.
    void assume(std::int64_t frames, double clockSeconds);

    [[nodiscard]] double audioTimeFor(double clockSeconds) const;
    void setLatency(double seconds) { latency_ = seconds; }
    [[nodiscard]] double latency() const { return latency_; }
    [[nodiscard]] double offset() const { return offset_; }
    [[nodiscard]] bool stamped() const { return stamped_; }

    // Each new stamp moves the offset this far towards itself.
    static constexpr double kSmoothing = 0.05;

private:
    double bufferSeconds_;
    double latency_;
    double offset_ = 0.0; // audio-clock seconds minus frame-clock seconds
    bool stamped_ = false;
};

} // namespace platform
