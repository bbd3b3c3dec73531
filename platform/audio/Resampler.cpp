/*
 * Changes the rate of interleaved stereo by finding where each output frame falls between two
 * input frames and blending those two by the distance; equal or non-positive rates, or less than
 * one frame, give back the input as it is.
 */
#include "platform/audio/Resampler.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform {

std::vector<float> Resampler::convert(const std::vector<float>& stereo, int fromRate, int toRate) {
    if (fromRate == toRate || fromRate <= 0 || toRate <= 0 || stereo.size() < 2) {
        return stereo;
    }
    const std::size_t inFrames = stereo.size() / 2;
    const auto outFrames =
        static_cast<std::size_t>(std::llround(static_cast<double>(inFrames) * toRate / fromRate));
    std::vector<float> out(outFrames * 2);
    const double step = static_cast<double>(fromRate) / toRate;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double position = static_cast<double>(i) * step;
        const auto index = static_cast<std::size_t>(position);
        const auto frac = static_cast<float>(position - static_cast<double>(index));
        // Both indices stop at the last input frame. With 3 frames going from 22050 to 44100 Hz,
        // step is 0.5 and 6 frames come out: frame 3 lies at 1.5, midway between inputs 1 and 2,
        // and frame 5 at 2.5 repeats input 2.
        const std::size_t next = index + 1 < inFrames ? index + 1 : inFrames - 1;
        const std::size_t at = index < inFrames ? index : inFrames - 1;
        for (std::size_t c = 0; c < 2; ++c) {
            const float a = stereo[at * 2 + c];
            const float b = stereo[next * 2 + c];
            out[i * 2 + c] = a + (b - a) * frac;
        }
    }
    return out;
}

} // namespace platform
