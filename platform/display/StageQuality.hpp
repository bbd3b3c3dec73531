#pragma once

#include <cstdint>

namespace platform {

// The renderer's quality: Low draws vector art without anti-aliasing and textures
// nearest-neighbour; High anti-aliases art and filters textures. Text stays anti-aliased.
enum class StageQuality : std::uint8_t { Low, High };

} // namespace platform
