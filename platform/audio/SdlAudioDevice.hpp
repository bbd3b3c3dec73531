#pragma once

#include "platform/audio/AudioClockMapping.hpp"
#include "platform/audio/AudioDriver.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Mixer;
class MixTap;

// The real-time driver: SDL's audio callback renders the mixer in buffers of about
// 10 ms. The callback touches only the mixer (its lock-free command queue and voices)
// and two atomics that time-stamp each buffer, from which the main thread maps the
// frame clock to the audio clock.
class SdlAudioDevice final : public AudioDriver {
public:
    // Null (with the reason in error) when no device can be opened. A tap, if given, gets a
    // copy of every buffer and must outlive the device.
    [[nodiscard]] static std::unique_ptr<SdlAudioDevice> open(Mixer& mixer, std::string& error,
                                                              MixTap* tap = nullptr);

    struct Key { // only open() makes devices
        explicit Key() = default;
    };
    SdlAudioDevice(Key, Mixer& mixer);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void advance(double clockSeconds) override;
    [[nodiscard]] double audioTimeFor(double clockSeconds) const override;
    [[nodiscard]] double heardAt(double audioSeconds) const override {
        return mapping_.heardAt(audioSeconds);
    }
    [[nodiscard]] bool realTime() const override { return true; }

    // How long after its due time a scheduled sound is heard. It must cover a frame of
    // the game loop plus two buffers, or due sounds arrive after their frame was rendered.
    void setScheduleLatency(double seconds) { mapping_.setLatency(seconds); }
    [[nodiscard]] double scheduleLatency() const { return mapping_.latency(); }
    [[nodiscard]] int bufferFrames() const { return bufferFrames_; }

private:
    static void callback(void* self, Uint8* stream, int bytes);

    Mixer& mixer_;
    MixTap* tap_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    int bufferFrames_ = 0;
    // Written by the callback: the first frame of the newest buffer and when it was made.
    std::atomic<std::uint64_t> stampSequence_{0};
    std::atomic<std::int64_t> stampFrame_{0};
    std::atomic<std::int64_t> stampNanos_{0};
    AudioClockMapping mapping_{0, 0.0}; // main thread
};

} // namespace platform
