#pragma once

#include <string_view>

namespace halcyon {

// Where the framework's controls send their interface sounds. The interface sound
// player implements it; until one is installed, Core keeps a silent one.
class SoundEffects {
public:
    virtual ~SoundEffects() = default;
    virtual void play(std::string_view path) = 0;
};

class SilentSoundEffects final : public SoundEffects {
public:
    void play(std::string_view) override {}
};

} // namespace halcyon
