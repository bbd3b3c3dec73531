/*
 * Tells the two ad kinds apart; their values index DesktopAdNetwork's slots.
 */
#pragma once

#include <cstdint>

namespace platform {

enum class AdKind : std::uint8_t { Interstitial, RewardedVideo };

} // namespace platform
