#pragma once

#include "platform/core/InPlaceFunction.hpp"

#include <string_view>

namespace halcyon {

// The ordinary sound output: plays a sound file of the install directory and reports
// its end on the main thread.
class EffectOutput {
public:
    // Kept in place: playing a sound that was heard before allocates nothing.
    using Completion = platform::InPlaceFunction<void()>;

    virtual ~EffectOutput() = default;
    // Starts loading a file so that a later play starts at once; false when it is missing.
    virtual bool preload(std::string_view path) = 0;
    // True when a playback was granted; onComplete then runs once when it ends.
    virtual bool play(std::string_view path, double volume, Completion onComplete) = 0;
};

} // namespace halcyon
