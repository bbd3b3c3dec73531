/*
 * Cuts the mixed audio into fixed-size blocks, passes them through a queue and writes them out in
 * order.
 */
#include "platform/audio/MixTap.hpp"

#include "platform/audio/WavWriter.hpp"

#include <algorithm>

namespace platform {

void MixTap::push(const float* interleaved, int frames) {
    for (int done = 0; done < frames; done += kBlockFrames) {
        Block block;
        block.frames = std::min(kBlockFrames, frames - done);
        std::copy_n(interleaved + static_cast<std::ptrdiff_t>(done) * AudioFormat::kChannels,
                    block.frames * AudioFormat::kChannels, block.samples.begin());
        if (!blocks_.push(std::move(block))) {
            // A full queue costs the WAV these frames: later blocks follow on directly, with no
            // silence in their place.
            dropped_.fetch_add(block.frames, std::memory_order_relaxed);
        }
    }
}

void MixTap::drainTo(WavWriter& wav) {
    while (auto block = blocks_.pop()) {
        wav.write(block->samples.data(), block->frames);
    }
}

} // namespace platform
