#pragma once

#include <cstdint>

namespace keyrush {

// The bonus wheel's colours and faces, one place for its clips and screen.
struct BonusArt {
    static constexpr std::uint32_t INK = 0x3B2F4A;
    static constexpr std::uint32_t SOFT_INK = 0x7A6F8C;
    static constexpr std::uint32_t CORAL = 0xE94E3D;
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr const char* DISPLAY_FACE = "Comfortaa";
    static constexpr const char* TEXT_FACE = "Open Sans";
};

} // namespace keyrush
