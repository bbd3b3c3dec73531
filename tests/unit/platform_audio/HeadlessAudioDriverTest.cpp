#include "platform/audio/HeadlessAudioDriver.hpp"

#include "AudioFixtures.hpp"
#include "platform/audio/Mixer.hpp"

#include <gtest/gtest.h>

#include <vector>

using platform::AudioFormat;
using platform::HeadlessAudioDriver;

// Uneven steps add up to exactly the frames of their sum: no frame is lost or doubled by rounding.
TEST(HeadlessAudioDriver, StepsRenderExactlyTheirTime) {
    platform::Mixer mixer;
    std::int64_t sunk = 0;
    HeadlessAudioDriver driver(mixer, [&](const float*, int frames) { sunk += frames; });
    double total = 0.0;
    for (int i = 0; i < 1000; ++i) {
        const double dt = (i % 2 == 0 ? 1.0 / 60.0 : 0.0171);
        driver.step(dt);
        total += dt;
    }
    EXPECT_EQ(mixer.renderedFrames(), AudioFormat::secondsToFrames(total));
    EXPECT_EQ(sunk, mixer.renderedFrames());
}

// A device-like run renders whole buffers ahead of the clock; an untimed start then lands on
// the next buffer boundary.
TEST(HeadlessAudioDriver, WholeBuffersLikeADevice) {
    platform::Mixer mixer;
    std::vector<float> left;
    HeadlessAudioDriver driver(
        mixer,
        [&](const float* samples, int frames) {
            for (int i = 0; i < frames; ++i) {
                left.push_back(samples[static_cast<std::size_t>(i) * 2]);
            }
        },
        true);
    driver.advance(0.001); // 48 frames: the first buffer is pulled whole
    EXPECT_EQ(mixer.renderedFrames(), AudioFormat::kBufferFrames);
    mixer.start(1, audio_test::constant(0.5f, 10), 1.0f, 1.0f);
    driver.advance(AudioFormat::framesToSeconds(AudioFormat::kBufferFrames + 1));
    EXPECT_EQ(mixer.renderedFrames(), 2 * AudioFormat::kBufferFrames);
    std::size_t first = 0;
    while (first < left.size() && left[first] == 0.0f) {
        ++first;
    }
    EXPECT_EQ(first, static_cast<std::size_t>(AudioFormat::kBufferFrames));
}
