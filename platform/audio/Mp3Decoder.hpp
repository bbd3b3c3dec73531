#pragma once

#include "platform/audio/DecodeResult.hpp"

#include <filesystem>

namespace platform {

// Decodes an MP3 file to the mixer's format with libmpg123: float, stereo (mono is
// doubled), resampled to the mixer rate. Encoder padding is removed (gapless), so a
// sample's first frame is its onset. Safe to call from worker threads.
class Mp3Decoder {
public:
    [[nodiscard]] static DecodeResult decodeFile(const std::filesystem::path& path);
};

} // namespace platform
