/*
 * Writes a short stereo stream through WavWriter, reads the file back as raw bytes and checks
 * header and samples at fixed offsets. The parameterised test runs once per encoding, taking the
 * expected format tag and bit depth from WavCase. The file is read only after the writer's scope
 * has closed. A separate test covers a path that cannot be opened.
 */
#include "platform/audio/WavWriter.hpp"

#include "AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

using platform::WavWriter;

namespace {
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift: as an int, a value of 0x80 or more
    // shifted by 24 would not fit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
} // namespace

struct WavCase {
    WavWriter::Encoding encoding;
    std::uint16_t format;
    std::uint16_t bits;
};

// Found by gtest when it prints the parameter, so a failure reads "16-bit" rather than a byte
// dump.
std::ostream& operator<<(std::ostream& out, const WavCase& c) {
    return out << c.bits << "-bit";
}

class WavWriterFormat : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavWriterFormat, HeaderMatchesTheData) {
    audio_test::TempDir dir;
    const auto file = dir.path() / "out.wav";
    {
        WavWriter writer(file, GetParam().encoding);
        ASSERT_TRUE(writer.ok());
        const std::vector<float> frames = {0.5f, -0.5f, 1.5f, -2.0f, 0.0f, 0.25f};
        writer.write(frames.data(), 3);
        // A second call checks that frames add up across writes: 3 + 1 = 4.
        writer.write(frames.data(), 1);
        EXPECT_EQ(writer.framesWritten(), 4);
    }
    const auto bytes = audio_test::readBytes(file);
    // 4 frames of 2 channels: 16 bytes at 16 bits, 32 at 32 bits.
    const std::uint32_t dataBytes = 4u * 2u * GetParam().bits / 8u;
    ASSERT_EQ(bytes.size(), 44u + dataBytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 36u + dataBytes);
    EXPECT_EQ(le16(bytes, 20), GetParam().format);
    EXPECT_EQ(le16(bytes, 22), 2u);
    EXPECT_EQ(le32(bytes, 24), 48000u);
    EXPECT_EQ(le16(bytes, 34), GetParam().bits);
    EXPECT_EQ(le32(bytes, 40), dataBytes);
    if (GetParam().encoding == WavWriter::Encoding::Pcm16) {
        // Full scale is 32767, so 0.5 gives 16383.5, which rounds up to 16384.
        EXPECT_EQ(static_cast<std::int16_t>(le16(bytes, 44)), 16384);  // 0.5 (rounded)
        EXPECT_EQ(static_cast<std::int16_t>(le16(bytes, 48)), 32767);  // 1.5 saturates, never wraps
        EXPECT_EQ(static_cast<std::int16_t>(le16(bytes, 50)), -32767); // -2.0 likewise
    } else {
        float v = 0.0f;
        // Sample 1 (the first frame's right channel) starts 4 bytes into the data; memcpy then
        // reinterprets its bits without breaking aliasing rules.
        std::uint32_t bits = le32(bytes, 44 + 4);
        std::memcpy(&v, &bits, 4);
        EXPECT_FLOAT_EQ(v, -0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, WavWriterFormat,
                         ::testing::Values(WavCase{WavWriter::Encoding::Pcm16, 1, 16},
                                           WavCase{WavWriter::Encoding::Float32, 3, 32}));

TEST(WavWriter, UnwritablePathIsAnError) {
    WavWriter writer("/nonexistent-dir/x.wav");
    EXPECT_FALSE(writer.ok());
    EXPECT_NE(writer.error().find("/nonexistent-dir/x.wav"), std::string::npos);
    const float frame[2] = {0.0f, 0.0f};
    writer.write(frame, 1); // harmless
    EXPECT_EQ(writer.framesWritten(), 0);
}
