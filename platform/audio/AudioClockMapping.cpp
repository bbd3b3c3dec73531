#include "platform/audio/AudioClockMapping.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <algorithm>

namespace platform {

AudioClockMapping::AudioClockMapping(int bufferFrames, double latencySeconds)
    : bufferSeconds_(AudioFormat::framesToSeconds(bufferFrames))
    , latency_(latencySeconds) {}

void AudioClockMapping::observe(std::int64_t frame, double clockSeconds) {
    if (frame == lastFrame_) {
        return;
    }
    const double sample = AudioFormat::framesToSeconds(frame) - clockSeconds;
    if (!stamped_ || clockSeconds <= lastClock_) {
        offset_ = sample;
        lastClock_ = clockSeconds;
        lastFrame_ = frame;
        stamped_ = true;
        return;
    }
    const double elapsed = clockSeconds - lastClock_;
    const double predicted = offset_ + drift_ * elapsed;
    const double surprise = sample - predicted;
    offset_ = predicted + kOffsetGain * surprise;
    drift_ = std::clamp(drift_ + kDriftGain * surprise / elapsed, -kMaxDrift, kMaxDrift);
    lastClock_ = clockSeconds;
    lastFrame_ = frame;
}

void AudioClockMapping::assume(std::int64_t frames, double clockSeconds) {
    if (!stamped_) {
        offset_ = AudioFormat::framesToSeconds(frames) - clockSeconds;
        lastClock_ = clockSeconds;
    }
}

double AudioClockMapping::offsetAt(double clockSeconds) const {
    return offset_ + drift_ * (clockSeconds - lastClock_);
}

double AudioClockMapping::heardAt(double audioSeconds) const {
    // Solve a = c + offset + drift * (c - lastClock) for c, then add the buffer in flight.
    const double clock = (audioSeconds - offset_ + drift_ * lastClock_) / (1.0 + drift_);
    return clock + bufferSeconds_;
}

double AudioClockMapping::audioTimeFor(double clockSeconds) const {
    // The frame to start on belongs to a buffer made one buffer before it is to be heard.
    const double made = clockSeconds + latency_ - bufferSeconds_;
    return made + offsetAt(made);
}

} // namespace platform
