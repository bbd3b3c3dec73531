#pragma once

#include "platform/audio/AudioDriver.hpp"
#include "platform/audio/AudioFormat.hpp"

#include <array>
#include <cstdint>

namespace platform {

class Mixer;
class WavWriter;

// Renders the mixer on the main thread, exactly as many frames as the frame clock has
// moved (the audio clock is the frame clock), optionally into a WAV file. The same
// commands on the same frames give the same samples, byte for byte.
class HeadlessAudioDriver final : public AudioDriver {
public:
    // wav may be null; it must outlive the driver. With wholeBuffers, whole device-sized
    // buffers are rendered, each one as soon as the clock reaches its first frame, as a
    // sound card pulls them (used to measure what a device does to untimed starts).
    explicit HeadlessAudioDriver(Mixer& mixer, WavWriter* wav = nullptr, bool wholeBuffers = false);

    // Renders up to the frame of clockSeconds.
    void advance(double clockSeconds) override;
    // Same, by a frame's time step.
    void step(double dt);
    [[nodiscard]] double audioTimeFor(double clockSeconds) const override { return clockSeconds; }
    [[nodiscard]] bool realTime() const override { return false; }

private:
    void renderTo(std::int64_t frame);

    Mixer& mixer_;
    WavWriter* wav_;
    bool wholeBuffers_;
    double stepped_ = 0.0;
    std::array<float, static_cast<std::size_t>(AudioFormat::kBufferFrames) * AudioFormat::kChannels> block_{};
};

} // namespace platform
