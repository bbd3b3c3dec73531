/*
 * Passes the framework's note calls on to the platform player, narrowing volumes to float. Load
 * results travel the other way, through one listener registered for the bridge's whole life.
 */
#include "app/keyrush/NotePlayerBridge.hpp"

#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/LowLatencyPlayer.hpp"

namespace keyrush {

NotePlayerBridge::NotePlayerBridge(platform::AudioSystem& audio, std::filesystem::path installDir)
    : player_(audio.notePlayer())
    , installDir_(std::move(installDir)) {
    // listener_ is looked up at each notification, so it can be set or replaced after
    // construction; while it is empty, notifications are dropped.
    token_ = player_.addLoadListener([this](const platform::LowLatencyPlayer::LoadNotification& n) {
        if (listener_) {
            listener_(n.soundId);
        }
    });
}

NotePlayerBridge::~NotePlayerBridge() {
    // The registered callback captures this, so it must not stay behind in the player.
    player_.removeLoadListener(token_);
}

void NotePlayerBridge::setMaxStreams(int count) {
    player_.setMaxStreams(count);
}

bool NotePlayerBridge::fileExists(const std::string& relativePath) const {
    // With an error code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(installDir_ / relativePath, error);
}

void NotePlayerBridge::load(const std::string& relativePath) {
    (void)player_.load(relativePath);
}

void NotePlayerBridge::setLoadListener(LoadListener listener) {
    listener_ = std::move(listener);
}

int NotePlayerBridge::play(int soundId, double leftVolume, double rightVolume,
                           std::optional<double> startSeconds) {
    return player_.play(soundId, static_cast<float>(leftVolume), static_cast<float>(rightVolume),
                        startSeconds);
}

void NotePlayerBridge::stop(int streamId) {
    player_.stop(streamId);
}

void NotePlayerBridge::unload(int soundId) {
    player_.unload(soundId);
}

} // namespace keyrush
