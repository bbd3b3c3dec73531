#pragma once

#include "platform/audio/PcmBuffer.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace audio_test {

// A fresh directory under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Constant level on both channels, so sums of voices are easy to read.
std::shared_ptr<const platform::PcmBuffer> constant(float level, std::int64_t frames);
// A sine tone at the mixer rate.
std::vector<float> sine(double hz, double seconds, float level = 0.5f);
// Writes an MP3 of the samples (through lame); fails the test when it cannot.
void writeMp3(const std::filesystem::path& file, const std::vector<float>& stereo);
// Fundamental frequency of the left channel between two times, by autocorrelation.
double pitchHz(const platform::PcmBuffer& pcm, double fromSeconds, double toSeconds);
std::vector<unsigned char> readBytes(const std::filesystem::path& file);

} // namespace audio_test
