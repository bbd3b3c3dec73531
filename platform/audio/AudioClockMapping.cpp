#include "platform/audio/AudioClockMapping.hpp"

#include "platform/audio/AudioFormat.hpp"

namespace platform {

AudioClockMapping::AudioClockMapping(int bufferFrames, double latencySeconds)
    : bufferSeconds_(AudioFormat::framesToSeconds(bufferFrames))
    , latency_(latencySeconds) {}

void AudioClockMapping::observe(std::int64_t frame, double clockSeconds) {
    const double sample = AudioFormat::framesToSeconds(frame) - clockSeconds;
    if (!stamped_) {
        offset_ = sample;
        stamped_ = true;
        return;
    }
    offset_ += kSmoothing * (sample - offset_);
}

void AudioClockMapping::assume(std::int64_t frames, double clockSeconds) {
    if (!stamped_) {
        offset_ = AudioFormat::framesToSeconds(frames) - clockSeconds;
    }
}

double AudioClockMapping::audioTimeFor(double clockSeconds) const {
    return clockSeconds + offset_ + latency_ - bufferSeconds_;
}

} // namespace platform
