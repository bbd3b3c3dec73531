#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeResult.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/audio/SampleLibrary.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The note player: sounds preloaded by id, played with a left and right volume on an
// exact frame of the audio clock, never more than the maximum number of streams at
// once (the oldest is cut when a new one would exceed it). Its files come from the sample library
// it shares with the sound output, so a file both use is decoded and held once. Main thread only.
class LowLatencyPlayer {
public:
    struct LoadNotification {
        int request = 0;  // what load() returned
        int soundId = -1; // the new sound, or -1 when the file could not be loaded
        std::string path; // as given to load()
        std::string error;
        [[nodiscard]] bool ok() const { return soundId >= 0; }
    };
    using LoadListener = std::function<void(const LoadNotification&)>;

    // The library must outlive the player.
    LowLatencyPlayer(Mixer& mixer, SampleLibrary& library);
    ~LowLatencyPlayer();
    LowLatencyPlayer(const LowLatencyPlayer&) = delete;
    LowLatencyPlayer& operator=(const LowLatencyPlayer&) = delete;

    // Must come before every other call (anything else first is a programming fault
    // and throws std::logic_error). 1 to Mixer::kMaxVoices.
    void setMaxStreams(int count);
    [[nodiscard]] int maxStreams() const { return maxStreams_; }

    // Starts decoding a file of the install directory; its notification comes later on
    // the main thread, always in the order of the load() calls. Returns the request number.
    int load(const std::string& relativePath);
    // Whether load() would find the file (inside the install directory, a regular file).
    [[nodiscard]] bool fileExists(const std::string& relativePath) const;
    int addLoadListener(LoadListener listener);
    void removeLoadListener(int token);

    // Returns the stream id, or -1 for an unknown sound. startSeconds is a time on the
    // audio clock (AudioSystem::audioTimeFor); none, or a time already rendered, starts
    // with the next rendered frame.
    int play(int soundId, float leftVolume, float rightVolume,
             std::optional<double> startSeconds = std::nullopt);
    // atSeconds: a time on the audio clock where the stream ends (none: at once), so a
    // stop that belongs with a scheduled start lands on the same sample.
    void stop(int streamId, std::optional<double> atSeconds = std::nullopt);
    void unload(int soundId);

    [[nodiscard]] bool isPlaying(int streamId) const;
    [[nodiscard]] int liveStreams() const { return static_cast<int>(live_.size()); }
    [[nodiscard]] bool hasSound(int soundId) const { return sounds_.contains(soundId); }

    // Called by the audio system for each voice of this player (VoiceOwner::NotePlayer) that ended.
    void onVoiceEnded(VoiceId voice);

private:
    void requireConfigured(const char* operation) const;
    void onDecoded(int request, std::string path, DecodeResult result);
    void deliverReady();

    Mixer& mixer_;
    SampleLibrary& library_;
    AudioLog log_;
    mutable std::set<std::string> refusedFolders_;
    int maxStreams_ = 0;

    int nextRequest_ = 1;
    int nextDelivery_ = 1;
    std::map<int, LoadNotification> ready_;                   // decoded, waiting for earlier requests
    std::map<int, std::shared_ptr<const PcmBuffer>> decoded_; // by request
    std::vector<std::pair<int, LoadListener>> listeners_;
    int nextListener_ = 1;

    int nextSound_ = 1;
    std::unordered_map<int, std::shared_ptr<const PcmBuffer>> sounds_;
    VoiceId nextStream_ = 1;
    std::vector<int> live_;                                 // oldest first
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for answers the library holds
};

} // namespace platform
