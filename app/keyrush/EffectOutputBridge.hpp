#pragma once

#include "framework/natives/media/EffectOutput.hpp"

namespace platform {
class SoundOutput;
}

namespace keyrush {

// The framework's interface-sound output on the platform's ordinary sound output.
class EffectOutputBridge final : public halcyon::EffectOutput {
public:
    explicit EffectOutputBridge(platform::SoundOutput& output)
        : output_(output) {}
    bool preload(const std::string& path) override;
    bool play(const std::string& path, double volume, std::function<void()> onComplete) override;

private:
    platform::SoundOutput& output_;
};

} // namespace keyrush
