/*
 * Writes audio to a WAV file whose header goes in twice: with zero sizes when the file opens, so
 * that samples land after it, and again from close() once the frame count is known. write() turns
 * each batch into little-endian bytes in a reused buffer and counts its frames only if all the
 * bytes were accepted. An error stops later writes, but the file stays open until close() or the
 * destructor.
 */
#include "platform/audio/WavWriter.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
    }
}
void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

WavWriter::WavWriter(const std::filesystem::path& path, Encoding encoding)
    : file_(std::fopen(path.c_str(), "wb"))
    , encoding_(encoding) {
    if (!file_) {
        error_ = "cannot write " + path.string() + ": " + std::strerror(errno);
        return;
    }
    writeHeader();
}

WavWriter::~WavWriter() {
    close();
}

void WavWriter::writeHeader() {
    const std::uint16_t bytesPerSample = encoding_ == Encoding::Pcm16 ? 2 : 4;
    const std::uint16_t blockAlign = bytesPerSample * AudioFormat::kChannels;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames_) * blockAlign;
    // The cap keeps 36 + data32 from wrapping in 32 bits. In 16-bit stereo, 100 frames give 400
    // data bytes and a RIFF size of 436: the 44 header bytes less the first 8, plus the data.
    const auto data32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xffffffffu - 36));
    std::vector<unsigned char> header;
    putTag(header, "RIFF");
    put32(header, 36 + data32);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 16);
    put16(header, encoding_ == Encoding::Pcm16 ? 1 : 3);
    put16(header, AudioFormat::kChannels);
    put32(header, AudioFormat::kSampleRate);
    put32(header, static_cast<std::uint32_t>(AudioFormat::kSampleRate) * blockAlign);
    put16(header, blockAlign);
    put16(header, static_cast<std::uint16_t>(bytesPerSample * 8));
    putTag(header, "data");
    put32(header, data32);
    std::fseek(file_.get(), 0, SEEK_SET);
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        error_ = "cannot write the WAV header";
    }
    // Leaves the position at the end, where write() appends.
    std::fseek(file_.get(), 0, SEEK_END);
}

void WavWriter::write(const float* interleaved, int frames) {
    if (!file_ || !ok() || frames <= 0) {
        return;
    }
    const std::size_t values = static_cast<std::size_t>(frames) * AudioFormat::kChannels;
    scratch_.clear();
    if (encoding_ == Encoding::Pcm16) {
        for (std::size_t i = 0; i < values; ++i) {
            // Clamping first keeps the product within 16 bits: 1.7 becomes 32767 and -1.0 becomes
            // -32767, so -32768 is never written.
            const float clamped = std::clamp(interleaved[i], -1.0f, 1.0f);
            const auto v = static_cast<std::int16_t>(std::lrint(clamped * 32767.0f));
            put16(scratch_, static_cast<std::uint16_t>(v));
        }
    } else {
        for (std::size_t i = 0; i < values; ++i) {
            // Float samples keep their exact bits, unclamped; put32 then fixes the byte order
            // whatever the host's is.
            std::uint32_t bits = 0;
            std::memcpy(&bits, &interleaved[i], sizeof bits);
            put32(scratch_, bits);
        }
    }
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_.get()) != scratch_.size()) {
        error_ = "cannot write audio data (disk full?)";
        return;
    }
    frames_ += frames;
}

void WavWriter::close() {
    if (!file_) {
        return;
    }
    writeHeader();
    // release() makes a second close() return early and keeps FileCloser from closing the file
    // again. Buffered data may fail to reach the disk only here, so the result counts, but an
    // earlier error is kept.
    if (std::fclose(file_.release()) != 0 && error_.empty()) {
        error_ = "cannot finish the WAV file";
    }
}

} // namespace platform
