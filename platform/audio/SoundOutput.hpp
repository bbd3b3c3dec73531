#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeResult.hpp"
#include "platform/audio/Mixer.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class CompletionQueue;
class DecodeWorkers;

// The ordinary sound output for interface sounds and the menu melody: plays a file of
// the install directory (decoded on first use, then kept by path), any number of
// playbacks of one file at once, each reporting its end once on the main thread.
// Main thread only.
class SoundOutput {
public:
    using PlaybackId = int;
    // finished: true when the sound played to its end, false when stopped or undecodable.
    using Completion = std::function<void(PlaybackId, bool finished)>;
    using Decoder = std::function<DecodeResult(const std::filesystem::path&)>;

    SoundOutput(Mixer& mixer, CompletionQueue& completions, DecodeWorkers& workers,
                std::filesystem::path installDir, Decoder decoder = {}, AudioLog log = defaultAudioLog());
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts decoding into the cache so a later play starts at once. False for a
    // missing file.
    bool preload(const std::string& relativePath);
    // Returns the playback, or 0 when the file is missing (logged; nothing will be
    // reported). A file still decoding starts when ready.
    PlaybackId play(const std::string& relativePath, Completion onComplete = {}, float volume = 1.0f);
    // The completion still comes, with finished = false. Unknown ids are ignored.
    void stop(PlaybackId playback);

    [[nodiscard]] bool isPlaying(PlaybackId playback) const;
    [[nodiscard]] int playing() const { return static_cast<int>(playbacks_.size()); }
    [[nodiscard]] bool isCached(const std::string& relativePath) const;

    // Called by the audio system for each voice of this output that ended.
    void onVoiceEnded(VoiceId voice, bool completed);
    [[nodiscard]] static bool ownsVoice(VoiceId voice) { return (voice & kVoiceBit) != 0; }

private:
    static constexpr VoiceId kVoiceBit = 0x80000000u;

    struct Entry {
        std::shared_ptr<const PcmBuffer> pcm;
        bool decoding = false;
        bool failed = false;
    };
    struct Playback {
        PlaybackId id = 0;
        std::string path;
        Completion onComplete;
        float volume = 1.0f;
        bool started = false;
        bool stopped = false;
    };

    Entry* entryFor(const std::string& relativePath);
    void startDecoding(const std::string& relativePath, Entry& entry);
    void onDecoded(const std::string& relativePath, DecodeResult result);
    void complete(PlaybackId playback, bool finished);
    [[nodiscard]] static VoiceId voiceOf(PlaybackId playback) {
        return static_cast<VoiceId>(playback) | kVoiceBit;
    }

    Mixer& mixer_;
    CompletionQueue& completions_;
    DecodeWorkers& workers_;
    std::filesystem::path installDir_;
    Decoder decoder_;
    AudioLog log_;
    std::unordered_map<std::string, Entry> cache_;
    std::vector<Playback> playbacks_;
    PlaybackId nextPlayback_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform
