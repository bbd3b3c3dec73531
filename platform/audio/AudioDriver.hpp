#pragma once

namespace platform {

// What plays the mixer: the SDL device in real time or a headless renderer stepped by
// the frame clock. Both keep the mapping from the frame clock to the audio clock.
class AudioDriver {
public:
    virtual ~AudioDriver() = default;
    // Main thread, once per frame, with the frame clock's time.
    virtual void advance(double clockSeconds) = 0;
    // The audio-clock time (seconds, as LowLatencyPlayer::play takes it) at which a
    // sound due at clockSeconds on the frame clock should start.
    [[nodiscard]] virtual double audioTimeFor(double clockSeconds) const = 0;
    // The frame-clock time at which the frame at audioSeconds is heard.
    [[nodiscard]] virtual double heardAt(double audioSeconds) const = 0;
    [[nodiscard]] virtual bool realTime() const = 0;
};

} // namespace platform
