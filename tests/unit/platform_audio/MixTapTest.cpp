#include "platform/audio/MixTap.hpp"

#include "AudioFixtures.hpp"
#include "platform/audio/WavWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// What the callback mixed reaches the WAV whole and in order, whatever its buffer size.
TEST(MixTap, CarriesEveryFrameInOrder) {
    audio_test::TempDir dir;
    auto tapOwner = std::make_unique<platform::MixTap>(); // a few MB: not for the stack
    auto& tap = *tapOwner;
    platform::WavWriter wav(dir.path() / "tap.wav", platform::WavWriter::Encoding::Float32);
    std::vector<float> buffer;
    for (int i = 0; i < 1300; ++i) {
        buffer.push_back(static_cast<float>(i) / 2000.0f);
        buffer.push_back(0.0f);
    }
    tap.push(buffer.data(), 1300);
    tap.push(buffer.data(), 7);
    tap.drainTo(wav);
    EXPECT_EQ(wav.framesWritten(), 1307);
    wav.close();
    const auto bytes = audio_test::readBytes(dir.path() / "tap.wav");
    ASSERT_EQ(bytes.size(), 44u + 1307u * 8u);
    float last = 0.0f;
    std::memcpy(&last, &bytes[44 + 1299 * 8], 4);
    EXPECT_FLOAT_EQ(last, 1299.0f / 2000.0f);
    EXPECT_EQ(tap.droppedFrames(), 0);
}

// When the main thread stops draining, the callback drops blocks (and says how many) instead of waiting.
TEST(MixTap, DropsRatherThanBlocks) {
    auto tapOwner = std::make_unique<platform::MixTap>(); // a few MB: not for the stack
    auto& tap = *tapOwner;
    std::vector<float> buffer(512 * 2, 0.25f);
    for (int i = 0; i < 600; ++i) {
        tap.push(buffer.data(), 512);
    }
    EXPECT_EQ(tap.droppedFrames(), (600 - 512) * 512);
}
