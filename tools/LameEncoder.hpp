#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace keyrush::tools {

// Encodes interleaved stereo float audio at 48 kHz to MP3 with the lame program: a
// temporary 16-bit WAV next to the target, then lame, then an atomic rename, so a
// half-written MP3 never stands under the final name.
class LameEncoder {
public:
    // Empty on success, else the reason.
    [[nodiscard]] static std::string encode(const std::vector<float>& stereo,
                                            const std::filesystem::path& mp3);
};

} // namespace keyrush::tools
