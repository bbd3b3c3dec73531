#include "platform/audio/AudioClockMapping.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using platform::AudioClockMapping;
using platform::AudioFormat;

namespace {
constexpr int kBuffer = 512;
const double kBufferSeconds = AudioFormat::framesToSeconds(kBuffer);
const double kLatency = 2.0 * kBufferSeconds + 1.0 / 60.0;
} // namespace

// With a device that makes buffer k at exactly k buffers after its start, a sound due at
// any time is placed exactly `latency` after it, measured from when it is heard.
TEST(AudioClockMapping, SteadyDeviceGivesFixedLatency) {
    AudioClockMapping mapping(kBuffer, kLatency);
    const double deviceStart = 3.25; // the frame clock when the device made its first buffer
    for (int k = 0; k < 50; ++k) {
        mapping.observe(static_cast<std::int64_t>(k) * kBuffer, deviceStart + k * kBufferSeconds);
    }
    // Frame f is made at deviceStart + f/rate and heard one buffer later.
    for (const double due : {3.5, 4.0, 4.123}) {
        const double heard = deviceStart + mapping.audioTimeFor(due) + kBufferSeconds;
        EXPECT_NEAR(heard, due + kLatency, 1e-9);
    }
}

// Every due start of the last frame lands after the buffers already made, so none is cut
// short or moved: the latency covers a frame of the game loop and the buffer in flight.
TEST(AudioClockMapping, DueStartsStayAheadOfRenderedBuffers) {
    AudioClockMapping mapping(kBuffer, kLatency);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.0015, 0.0015);
    const double deviceStart = 1.0;
    for (int k = 0; k < 400; ++k) {
        const double made = deviceStart + k * kBufferSeconds;
        mapping.observe(static_cast<std::int64_t>(k) * kBuffer, made + std::max(0.0, jitter(random)));
        // The game's frame runs just before the next buffer is made, and plays what came due
        // in the last 1/60 s.
        const double now = made + kBufferSeconds * 0.999;
        const std::int64_t rendered = static_cast<std::int64_t>(k + 1) * kBuffer;
        for (const double due : {now, now - 1.0 / 120.0, now - 1.0 / 60.0 + 1e-6}) {
            const std::int64_t start = AudioFormat::secondsToFrames(mapping.audioTimeFor(due));
            ASSERT_GE(start, rendered) << "buffer " << k;
        }
    }
}

// One late callback moves the mapping by a twentieth of its lateness, not by all of it.
TEST(AudioClockMapping, LateCallbackIsSmoothed) {
    AudioClockMapping mapping(kBuffer, kLatency);
    mapping.observe(0, 0.0);
    const double before = mapping.audioTimeFor(1.0);
    mapping.observe(kBuffer, kBufferSeconds + 0.004);
    EXPECT_NEAR(mapping.audioTimeFor(1.0), before - 0.004 * AudioClockMapping::kSmoothing, 1e-12);
}

TEST(AudioClockMapping, BeforeAnyStampAssumesTheRenderedFrames) {
    AudioClockMapping mapping(kBuffer, kLatency);
    mapping.assume(4800, 2.0); // 0.1 s rendered at clock 2.0
    EXPECT_FALSE(mapping.stamped());
    EXPECT_NEAR(mapping.audioTimeFor(2.0), 0.1 + kLatency - kBufferSeconds, 1e-12);
}
