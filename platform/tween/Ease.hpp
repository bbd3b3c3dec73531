#pragma once

#include <cstdint>

namespace platform {

// The easing curves the program animates with: progress in [0, 1] maps to eased progress
// (back and bounce leave [0, 1] in between, by design).
enum class Ease : std::uint8_t {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

[[nodiscard]] double applyEase(Ease ease, double t);

} // namespace platform
