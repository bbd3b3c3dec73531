#pragma once

#include "platform/audio/AudioDriver.hpp"
#include "platform/audio/AudioFormat.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace platform {

class Mixer;

// Renders the mixer on the main thread, exactly as many frames as the frame clock has
// moved (the audio clock is the frame clock), handing each block to a sink (the WAV
// writer of --audio-out). The same commands on the same frames give the same samples,
// byte for byte.
class HeadlessAudioDriver final : public AudioDriver {
public:
    // Gets every rendered block, interleaved stereo, in order.
    using BlockSink = std::function<void(const float* interleaved, int frames)>;

    // With wholeBuffers, whole device-sized buffers are rendered, each one as soon as the
    // clock reaches its first frame, as a sound card pulls them (used to measure what a
    // device does to untimed starts).
    explicit HeadlessAudioDriver(Mixer& mixer, BlockSink sink = {}, bool wholeBuffers = false);

    // Renders up to the frame of clockSeconds.
    void advance(double clockSeconds) override;
    // Same, by a frame's time step (use one or the other).
    void step(double dt);
    [[nodiscard]] double audioTimeFor(double clockSeconds) const override { return clockSeconds; }
    [[nodiscard]] double heardAt(double audioSeconds) const override { return audioSeconds; }
    [[nodiscard]] bool realTime() const override { return false; }

private:
    void renderTo(std::int64_t frame);

    Mixer& mixer_;
    BlockSink sink_;
    bool wholeBuffers_;
    double stepped_ = 0.0;
    std::array<float, static_cast<std::size_t>(AudioFormat::kBufferFrames) * AudioFormat::kChannels> block_{};
};

} // namespace platform
