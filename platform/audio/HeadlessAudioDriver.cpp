#include "platform/audio/HeadlessAudioDriver.hpp"

#include "platform/audio/Mixer.hpp"

#include <algorithm>

namespace platform {

HeadlessAudioDriver::HeadlessAudioDriver(Mixer& mixer, BlockSink sink, bool wholeBuffers)
    : mixer_(mixer)
    , sink_(std::move(sink))
    , wholeBuffers_(wholeBuffers) {}

void HeadlessAudioDriver::advance(double clockSeconds) {
    renderTo(AudioFormat::secondsToFrames(clockSeconds));
}

void HeadlessAudioDriver::step(double dt) {
    // Summing the steps (not rounding each) keeps the audio clock on the frame clock.
    stepped_ += dt;
    advance(stepped_);
}

void HeadlessAudioDriver::renderTo(std::int64_t frame) {
    for (;;) {
        const std::int64_t remaining = frame - mixer_.renderedFrames();
        if (wholeBuffers_ ? remaining < 0 : remaining <= 0) {
            return;
        }
        // A device pulls a whole buffer as soon as it starts playing the previous one.
        const int frames =
            wholeBuffers_ ? AudioFormat::kBufferFrames
                          : static_cast<int>(std::min<std::int64_t>(remaining, AudioFormat::kBufferFrames));
        mixer_.render(block_.data(), frames);
        if (sink_) {
            sink_(block_.data(), frames);
        }
    }
}

} // namespace platform
