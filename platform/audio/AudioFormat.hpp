#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The one format everything is mixed in: interleaved float32 stereo at 48 kHz.
struct AudioFormat {
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // About 10 ms: small enough for a piano, large enough for a desktop scheduler.
    static constexpr int kBufferFrames = 512;

    [[nodiscard]] static constexpr double framesToSeconds(std::int64_t frames) {
        return static_cast<double>(frames) / kSampleRate;
    }
    // Nearest frame, so a time on the audio clock names exactly one sample.
    [[nodiscard]] static std::int64_t secondsToFrames(double seconds) {
        return static_cast<std::int64_t>(std::llround(seconds * kSampleRate));
    }
};

} // namespace platform
