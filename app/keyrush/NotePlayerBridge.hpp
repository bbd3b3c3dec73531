/*
 * Declares an adapter that lets framework code play notes without knowing the platform's audio
 * classes. It borrows the player from the audio system and holds a load registration from
 * construction to destruction.
 */
#pragma once

#include "framework/natives/media/LowLatencySoundPlayer.hpp"

#include <filesystem>

namespace platform {
class LowLatencyPlayer;
class AudioSystem;
} // namespace platform

namespace keyrush {

// The framework's note player on the platform's low-latency player.
class NotePlayerBridge final : public halcyon::LowLatencySoundPlayer {
public:
    NotePlayerBridge(platform::AudioSystem& audio, std::filesystem::path installDir);
    ~NotePlayerBridge() override;
    // A copy would share the token, and the first of the two destroyed would remove the
    // registration the other relies on.
    NotePlayerBridge(const NotePlayerBridge&) = delete;
    NotePlayerBridge& operator=(const NotePlayerBridge&) = delete;

    void setMaxStreams(int count) override;
    [[nodiscard]] bool fileExists(const std::string& relativePath) const override;
    void load(const std::string& relativePath) override;
    void setLoadListener(LoadListener listener) override;
    int play(int soundId, double leftVolume, double rightVolume, std::optional<double> startSeconds) override;
    void stop(int streamId) override;
    void unload(int soundId) override;

private:
    // Not owned: the player must outlive this bridge, whose destructor still calls it.
    platform::LowLatencyPlayer& player_;
    std::filesystem::path installDir_;
    LoadListener listener_;
    // Handed out by the player on registration and given back in the destructor.
    int token_ = -1;
};

} // namespace keyrush
