#pragma once

#include "platform/audio/AudioFormat.hpp"

#include <cstdint>
#include <vector>

namespace platform {

// Decoded sound in the mixer's format (interleaved stereo at the mixer rate).
// Shared read-only between the main thread and the mixer once built.
struct PcmBuffer {
    std::vector<float> samples; // frames() * 2 values, left then right

    [[nodiscard]] std::int64_t frames() const {
        return static_cast<std::int64_t>(samples.size()) / AudioFormat::kChannels;
    }
    [[nodiscard]] double seconds() const { return AudioFormat::framesToSeconds(frames()); }
};

} // namespace platform
