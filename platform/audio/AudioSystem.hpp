#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeWorkers.hpp"
#include "platform/audio/LowLatencyPlayer.hpp"
#include "platform/audio/MixTap.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/audio/SampleLibrary.hpp"
#include "platform/audio/SoundOutput.hpp"
#include "platform/audio/WavWriter.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class AudioDriver;
class Clock;
class CompletionQueue;
class FrameLoop;

// Everything a player hears, in one place: one mixer, the note player and the ordinary
// output on it, one sample library serving both (a file both use is decoded once), and the
// driver that plays it (the SDL device, or the headless renderer stepped by the frame clock).
// Either can write a WAV of everything mixed (audioOut).
//
// Per frame (install() adds both steps to a FrameLoop):
//   Completions phase: update() - ended voices reach their owners, playback completions fire,
//                       a window run's copy of the mix goes to the WAV; the device driver
//                       refreshes its clock mapping.
//   Render phase:       headless only - render exactly up to the frame clock's time.
// Decode results arrive through the CompletionQueue the app drains in its Completions phase.
// Headless, the clock must not move inside a frame: notes found due by the frame's tasks are
// then queued before the Render phase renders up to that same time, and land exactly.
class AudioSystem {
public:
    struct Options {
        bool headless = false;
        std::filesystem::path installDir;
        std::filesystem::path audioOut; // WAV of everything mixed (empty: none)
        WavWriter::Encoding audioOutEncoding = WavWriter::Encoding::Pcm16;
        int decodeThreads = 4; // side by side, so a song's samples load in one go; headless runs
                               // decode on the main thread, for reproducibility
        AudioLog log = defaultAudioLog();
        SampleLibrary::Decoder decoder; // empty: MP3
    };

    // The clock and queue must outlive the system. A window run whose device cannot be
    // opened falls back to the headless renderer (silent) and logs why.
    AudioSystem(CompletionQueue& completions, const Clock& clock, Options options);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    void install(FrameLoop& loop);
    void update();
    // Headless: renders up to the clock's time. Real time: refreshes the clock mapping.
    void advance();

    LowLatencyPlayer& notePlayer() { return player_; }
    SoundOutput& soundOutput() { return output_; }
    SampleLibrary& sampleLibrary() { return samples_; }
    Mixer& mixer() { return mixer_; }
    AudioDriver& driver() { return *driver_; }

    // The start time to give LowLatencyPlayer::play for a sound due at clockSeconds on
    // the frame clock. Headless: the same number (the audio clock is the frame clock).
    [[nodiscard]] double audioTimeFor(double clockSeconds) const;
    // The audio clock: the time of the next frame to be rendered.
    [[nodiscard]] double audioNowSeconds() const {
        return AudioFormat::framesToSeconds(mixer_.renderedFrames());
    }
    // When the next buffer to be rendered will be heard, on the frame clock.
    [[nodiscard]] double nextBufferHeardAt() const;
    [[nodiscard]] bool realTime() const;
    // Empty unless the WAV could not be written.
    [[nodiscard]] std::string audioOutError() const;
    // Finishes the WAV file now (also done on destruction).
    void closeAudioOut();

private:
    const Clock& clock_;
    AudioLog log_;
    Mixer mixer_;
    DecodeWorkers workers_;
    SampleLibrary samples_; // before the players, which lean on it
    LowLatencyPlayer player_;
    SoundOutput output_;
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<MixTap> tap_; // window runs: the callback's copy of the mix for wav_
    std::unique_ptr<AudioDriver> driver_;
};

} // namespace platform
