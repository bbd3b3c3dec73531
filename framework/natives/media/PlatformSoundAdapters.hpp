#pragma once

#include "framework/natives/media/EffectOutput.hpp"
#include "framework/natives/media/LowLatencySoundPlayer.hpp"

namespace platform {
class AudioSystem;
}

namespace halcyon {

// The note player over the program's own mixer.
// Everything the game plays goes into the mix 6 dB down: samples peak near 0.7, so the eight
// note streams a game keeps, each at full volume and a tile apart, stay below the limiter.
inline constexpr double MIX_HEADROOM = 0.5;

class MixerSoundPlayer final : public LowLatencySoundPlayer {
public:
    explicit MixerSoundPlayer(platform::AudioSystem& audio);
    ~MixerSoundPlayer() override;

    void setMaxStreams(int count) override;
    [[nodiscard]] bool fileExists(const std::string& relativePath) const override;
    void load(const std::string& relativePath) override;
    void setLoadListener(LoadListener listener) override;
    int play(int soundId, double leftVolume, double rightVolume, std::optional<double> startSeconds) override;
    void stop(int streamId, std::optional<double> atSeconds) override;
    void unload(int soundId) override;

private:
    platform::AudioSystem& audio_;
    LoadListener listener_;
    int token_ = -1;
};

// Interface sounds over the program's own mixer.
class MixerEffectOutput final : public EffectOutput {
public:
    explicit MixerEffectOutput(platform::AudioSystem& audio)
        : audio_(audio) {}
    bool preload(std::string_view path) override;
    bool play(std::string_view path, double volume, Completion onComplete) override;

private:
    platform::AudioSystem& audio_;
};

} // namespace halcyon
