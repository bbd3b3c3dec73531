/*
 * Joins the mixer, the samples, the players and the optional WAV recording to one driver, and runs
 * them from the frame loop. Each frame, update moves recorded sound to the file and tells the
 * owners of ended voices, while advance passes the clock time to the driver. A real-time device
 * records through a tap emptied on the main thread; the headless driver writes its blocks to the
 * file directly.
 */
#include "platform/audio/AudioSystem.hpp"

#include "platform/audio/HeadlessAudioDriver.hpp"
#include "platform/audio/SdlAudioDevice.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"

namespace platform {

AudioSystem::AudioSystem(CompletionQueue& completions, const Clock& clock, Options options)
    : clock_(clock)
    , log_(options.log ? options.log : defaultAudioLog())
    , workers_(options.headless ? 0 : options.decodeThreads)
    , samples_(completions, workers_, options.installDir, std::move(options.decoder), log_)
    , player_(mixer_, samples_)
    , output_(mixer_, completions, samples_) {
    if (!options.audioOut.empty()) {
        wav_ = std::make_unique<WavWriter>(options.audioOut, options.audioOutEncoding);
        if (!wav_->ok()) {
            log_(wav_->error());
        }
    }
    if (!options.headless) {
        if (wav_) {
            tap_ = std::make_unique<MixTap>();
        }
        std::string error;
        driver_ = SdlAudioDevice::open(mixer_, error, tap_.get());
        if (!driver_) {
            log_(error + "; continuing without sound");
            // Dropping the tap makes the fallback below record through its own sink, so the file
            // still gets the mix when no device opens.
            tap_.reset();
        }
    }
    if (!driver_) {
        HeadlessAudioDriver::BlockSink sink;
        if (wav_ && !tap_) {
            // The raw pointer stays valid because the destructor drops the driver before wav_.
            sink = [wav = wav_.get()](const float* samples, int frames) {
                wav->write(samples, frames);
            };
        }
        driver_ = std::make_unique<HeadlessAudioDriver>(mixer_, std::move(sink));
    }
}

AudioSystem::~AudioSystem() {
    driver_.reset(); // the device's callback stops before anything it reads goes
    // Picks up what the device mixed since the last update, before the file is closed.
    if (tap_ && wav_) {
        tap_->drainTo(*wav_);
    }
    closeAudioOut();
}

void AudioSystem::install(FrameLoop& loop) {
    loop.add(FramePhase::Completions, [this](double) {
        update();
        // A real-time driver advances in this phase, straight after update; any other waits for
        // Render, so just one of the two hooks advances it per frame.
        if (driver_->realTime()) {
            advance();
        }
    });
    loop.add(FramePhase::Render, [this](double) {
        if (!driver_->realTime()) {
            advance();
        }
    });
}

void AudioSystem::update() {
    if (tap_ && wav_) {
        tap_->drainTo(*wav_);
    }
    while (auto ended = mixer_.popEnded()) {
        switch (ended->owner) {
        case VoiceOwner::NotePlayer:
            player_.onVoiceEnded(ended->id);
            break;
        case VoiceOwner::SoundOutput:
            output_.onVoiceEnded(ended->id, ended->completed);
            break;
        case VoiceOwner::None:
            break;
        }
        // The sound's last reference, if this was it, goes here on the main thread.
    }
}

void AudioSystem::advance() {
    driver_->advance(clock_.nowSeconds());
}

double AudioSystem::audioTimeFor(double clockSeconds) const {
    return driver_->audioTimeFor(clockSeconds);
}

bool AudioSystem::realTime() const {
    return driver_->realTime();
}

double AudioSystem::nextBufferHeardAt() const {
    return driver_->heardAt(audioNowSeconds());
}

std::string AudioSystem::audioOutError() const {
    return wav_ ? wav_->error() : std::string();
}

void AudioSystem::closeAudioOut() {
    if (wav_) {
        wav_->close();
    }
}

} // namespace platform
