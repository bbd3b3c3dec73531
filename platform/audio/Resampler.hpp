#pragma once

#include <vector>

namespace platform {

// Converts interleaved stereo from one rate to another by linear interpolation.
// The shipped content is made at the mixer rate; this only serves other files.
class Resampler {
public:
    [[nodiscard]] static std::vector<float> convert(const std::vector<float>& stereo, int fromRate,
                                                    int toRate);
};

} // namespace platform
