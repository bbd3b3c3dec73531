/*
 * Adapts the framework's sound interfaces to the two players of the program's AudioSystem, one for
 * notes and one for effects. Volumes are scaled by MIX_HEADROOM on the way in, and note start and
 * stop times are converted to audio time. Both adapters hold a plain reference, so the AudioSystem
 * must outlive them.
 */
#include "framework/natives/media/PlatformSoundAdapters.hpp"

#include "platform/audio/AudioSystem.hpp"

namespace halcyon {

MixerSoundPlayer::MixerSoundPlayer(platform::AudioSystem& audio)
    : audio_(audio) {
    // The callback looks at listener_ when a notification arrives, so setLoadListener may come
    // later or swap it; with none set, the notification is dropped.
    token_ =
        audio_.notePlayer().addLoadListener([this](const platform::LowLatencyPlayer::LoadNotification& n) {
            if (listener_) {
                listener_(n.soundId);
            }
        });
}

// The registered callback captures this, so it has to be taken off before the object goes.
MixerSoundPlayer::~MixerSoundPlayer() {
    audio_.notePlayer().removeLoadListener(token_);
}

void MixerSoundPlayer::setMaxStreams(int count) {
    audio_.notePlayer().setMaxStreams(count);
}

bool MixerSoundPlayer::fileExists(const std::string& relativePath) const {
    return audio_.notePlayer().fileExists(relativePath);
}

void MixerSoundPlayer::load(const std::string& relativePath) {
    audio_.notePlayer().load(relativePath);
}

void MixerSoundPlayer::setLoadListener(LoadListener listener) {
    listener_ = std::move(listener);
}

int MixerSoundPlayer::play(int soundId, double leftVolume, double rightVolume,
                           std::optional<double> startSeconds) {
    std::optional<double> audioStart;
    if (startSeconds) {
        audioStart = audio_.audioTimeFor(*startSeconds);
    }
    return audio_.notePlayer().play(soundId, static_cast<float>(leftVolume * MIX_HEADROOM),
                                    static_cast<float>(rightVolume * MIX_HEADROOM), audioStart);
}

void MixerSoundPlayer::stop(int streamId, std::optional<double> atSeconds) {
    std::optional<double> audioAt;
    if (atSeconds) {
        audioAt = audio_.audioTimeFor(*atSeconds);
    }
    audio_.notePlayer().stop(streamId, audioAt);
}

void MixerSoundPlayer::unload(int soundId) {
    audio_.notePlayer().unload(soundId);
}

bool MixerEffectOutput::preload(std::string_view path) {
    return audio_.soundOutput().preload(path);
}

bool MixerEffectOutput::play(std::string_view path, double volume, Completion onComplete) {
    // The completion runs whatever the finished flag says; a playback id of 0 is reported as
    // failure.
    const int playback = audio_.soundOutput().play(
        path,
        [done = std::move(onComplete)](int /*id*/, bool /*finished*/) {
            if (done) {
                done();
            }
        },
        static_cast<float>(volume * MIX_HEADROOM));
    return playback != 0;
}

} // namespace halcyon
