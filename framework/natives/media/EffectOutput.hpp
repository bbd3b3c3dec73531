#pragma once

#include <functional>
#include <string>

namespace halcyon {

// The ordinary sound output: plays a sound file of the install directory and reports
// its end on the main thread.
class EffectOutput {
public:
    virtual ~EffectOutput() = default;
    // Starts loading a file so that a later play starts at once; false when it is missing.
    virtual bool preload(const std::string& path) = 0;
    // True when a playback was granted; onComplete then runs once when it ends.
    virtual bool play(const std::string& path, double volume, std::function<void()> onComplete) = 0;
};

} // namespace halcyon
