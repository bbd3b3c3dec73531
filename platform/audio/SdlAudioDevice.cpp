#include "platform/audio/SdlAudioDevice.hpp"

#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/MixTap.hpp"
#include "platform/audio/Mixer.hpp"

#include <chrono>

namespace platform {

namespace {
std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SdlAudioDevice::SdlAudioDevice(Key, Mixer& mixer)
    : mixer_(mixer) {}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Mixer& mixer, std::string& error, MixTap* tap) {
    auto device = std::make_unique<SdlAudioDevice>(Key{}, mixer);
    device->tap_ = tap;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    device->subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = AudioFormat::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioFormat::kChannels;
    want.samples = AudioFormat::kBufferFrames;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, the mixer stays in its format.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->device_ == 0) {
        error = std::string("SDL audio device: ") + SDL_GetError();
        return nullptr;
    }
    device->bufferFrames_ = have.samples;
    const double buffer = AudioFormat::framesToSeconds(have.samples);
    device->mapping_ = AudioClockMapping(have.samples, 2.0 * buffer + 1.0 / 60.0);
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_); // waits for a running callback
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::callback(void* self, Uint8* stream, int bytes) {
    auto& device = *static_cast<SdlAudioDevice*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float) * AudioFormat::kChannels);
    const std::int64_t first = device.mixer_.renderedFrames();
    // A stamp is read only when the sequence is even and unchanged around the read.
    device.stampSequence_.fetch_add(1, std::memory_order_acq_rel);
    device.stampFrame_.store(first, std::memory_order_release);
    device.stampNanos_.store(steadyNanos(), std::memory_order_release);
    device.stampSequence_.fetch_add(1, std::memory_order_release);
    device.mixer_.render(reinterpret_cast<float*>(stream), frames);
    if (device.tap_ != nullptr) {
        device.tap_->push(reinterpret_cast<const float*>(stream), frames);
    }
}

void SdlAudioDevice::advance(double clockSeconds) {
    const std::uint64_t before = stampSequence_.load(std::memory_order_acquire);
    // Acquire loads of release stores: a value from a newer stamp means the second read of the
    // sequence sees it has moved on, and the stamp is skipped.
    const std::int64_t frame = stampFrame_.load(std::memory_order_acquire);
    const std::int64_t nanos = stampNanos_.load(std::memory_order_acquire);
    if (before == 0 || (before & 1) != 0 || stampSequence_.load(std::memory_order_relaxed) != before) {
        // No buffer yet, or one being stamped: keep the last estimate.
        mapping_.assume(mixer_.renderedFrames(), clockSeconds);
        return;
    }
    // The frame clock at the moment the buffer was stamped.
    mapping_.observe(frame, clockSeconds - static_cast<double>(steadyNanos() - nanos) * 1e-9);
}

double SdlAudioDevice::audioTimeFor(double clockSeconds) const {
    return mapping_.audioTimeFor(clockSeconds);
}

} // namespace platform
