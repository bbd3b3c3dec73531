#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeResult.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/audio/SampleLibrary.hpp"
#include "platform/core/InPlaceFunction.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class CompletionQueue;

// The ordinary sound output for interface sounds and the menu melody: plays a file of
// the install directory (decoded on first use, then kept by path), any number of
// playbacks of one file at once, each reporting its end once on the main thread. Its files come
// from the sample library it shares with the note player. Main thread only.
class SoundOutput {
public:
    using PlaybackId = int;
    // finished: true when the sound played to its end, false when stopped or undecodable.
    // Room in place for a caller's own end action wrapped in it, so a play allocates nothing.
    using Completion = InPlaceFunction<void(PlaybackId, bool finished), 80>;

    // The library must outlive the output.
    SoundOutput(Mixer& mixer, CompletionQueue& completions, SampleLibrary& library);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts decoding into the cache so a later play starts at once. False for a
    // missing file.
    bool preload(std::string_view relativePath);
    // Returns the playback, or 0 when the file is missing (logged; nothing will be
    // reported). A file still decoding starts when ready.
    PlaybackId play(std::string_view relativePath, Completion onComplete = {}, float volume = 1.0f);
    // The completion still comes, with finished = false. Unknown ids are ignored.
    void stop(PlaybackId playback);

    [[nodiscard]] bool isPlaying(PlaybackId playback) const;
    [[nodiscard]] int playing() const { return static_cast<int>(playbacks_.size()); }
    [[nodiscard]] bool isCached(std::string_view relativePath) const;

    // Called by the audio system for each voice of this output (VoiceOwner::SoundOutput) that ended.
    void onVoiceEnded(VoiceId voice, bool completed);

private:
    struct Entry {
        std::shared_ptr<const PcmBuffer> pcm;
        bool decoding = false;
        bool failed = false;
    };
    struct Playback {
        PlaybackId id = 0;
        const std::string* path = nullptr; // the cache's key, which lives as long as the output
        Completion onComplete;
        float volume = 1.0f;
        bool started = false;
        bool stopped = false;
    };

    // Looked up by any string without making one.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const noexcept {
            return std::hash<std::string_view>{}(path);
        }
    };
    using Cache = std::unordered_map<std::string, Entry, PathHash, std::equal_to<>>;

    // The cached entry with its key, or null for a missing or undecodable file.
    Cache::value_type* entryFor(std::string_view relativePath);
    void startDecoding(const std::string& relativePath, const std::filesystem::path& file, Entry& entry);
    void onDecoded(const std::string& relativePath, DecodeResult result);
    void complete(PlaybackId playback, bool finished);
    [[nodiscard]] static VoiceId voiceOf(PlaybackId playback) { return static_cast<VoiceId>(playback); }

    Mixer& mixer_;
    CompletionQueue& completions_;
    SampleLibrary& library_;
    AudioLog log_;
    Cache cache_;
    std::vector<Playback> playbacks_;
    PlaybackId nextPlayback_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform
