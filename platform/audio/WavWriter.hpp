#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Writes interleaved stereo float frames to a WAV file at the mixer rate, as 16-bit
// PCM or 32-bit float. The sizes in the header are brought up to date on close().
class WavWriter {
public:
    enum class Encoding : std::uint8_t { Pcm16, Float32 };

    // Check ok() afterwards; error() says why a file could not be made.
    WavWriter(const std::filesystem::path& path, Encoding encoding = Encoding::Pcm16);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Stays true after close() if everything was written.
    [[nodiscard]] bool ok() const { return error_.empty(); }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::int64_t framesWritten() const { return frames_; }

    // Ignored after close() or a failure.
    void write(const float* interleaved, int frames);
    // Finishes the header and closes the file; further writes are ignored.
    void close();

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void writeHeader();

    std::unique_ptr<std::FILE, FileCloser> file_;
    Encoding encoding_;
    std::string error_;
    std::int64_t frames_ = 0;
    std::vector<unsigned char> scratch_;
};

} // namespace platform
