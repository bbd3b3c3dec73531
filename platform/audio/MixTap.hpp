#pragma once

#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/SpscQueue.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace platform {

class WavWriter;

// Carries a copy of what the audio callback mixed to the main thread, which writes it
// to a WAV file (--audio-out in a window run). The callback never waits: when the main
// thread falls more than a few seconds behind, blocks are dropped and counted.
class MixTap {
public:
    // Audio thread.
    void push(const float* interleaved, int frames);
    // Main thread: writes every block that has arrived.
    void drainTo(WavWriter& wav);
    [[nodiscard]] std::int64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

private:
    static constexpr int kBlockFrames = AudioFormat::kBufferFrames;
    struct Block {
        int frames = 0;
        std::array<float, static_cast<std::size_t>(kBlockFrames) * AudioFormat::kChannels> samples{};
    };
    SpscQueue<Block, 512> blocks_; // about 5.5 s
    std::atomic<std::int64_t> dropped_{0};
};

} // namespace platform
