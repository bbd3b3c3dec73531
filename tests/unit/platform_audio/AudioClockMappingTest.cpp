#include "platform/audio/AudioClockMapping.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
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
        EXPECT_NEAR(mapping.heardAt(mapping.audioTimeFor(due)), due + kLatency, 1e-9);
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

// One late callback moves the mapping by a fraction of its lateness, not by all of it.
TEST(AudioClockMapping, LateCallbackIsSmoothed) {
    AudioClockMapping mapping(kBuffer, kLatency);
    for (int k = 0; k < 100; ++k) {
        mapping.observe(static_cast<std::int64_t>(k) * kBuffer, k * kBufferSeconds);
    }
    const double due = 100 * kBufferSeconds;
    const double before = mapping.audioTimeFor(due);
    mapping.observe(100 * kBuffer, 100 * kBufferSeconds + 0.004); // 4 ms late
    EXPECT_LT(std::fabs(mapping.audioTimeFor(due) - before), 0.25 * 0.004);
    mapping.observe(100 * kBuffer, 100 * kBufferSeconds + 0.009); // the same stamp again: ignored
    EXPECT_LT(std::fabs(mapping.audioTimeFor(due) - before), 0.25 * 0.004);
}

struct DriftCase {
    double drift; // how much faster than the frame clock the device plays
};

std::ostream& operator<<(std::ostream& out, const DriftCase& c) {
    return out << "drift " << c.drift;
}

class AudioClockMappingDrift : public ::testing::TestWithParam<DriftCase> {};

// A device whose clock runs fast or slow against the frame clock (SDL's dummy driver runs
// 6.7 % fast) is followed: the rate is learnt, due starts stay ahead of what is rendered, and
// notes a sixteenth apart on the frame clock are heard a sixteenth apart.
TEST_P(AudioClockMappingDrift, IsFollowed) {
    const double rate = 1.0 + GetParam().drift;
    AudioClockMapping mapping(kBuffer, kLatency);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> late(0.0, 0.001);
    for (int k = 0; k < 600; ++k) {
        const double made = 2.0 + k * kBufferSeconds / rate;
        mapping.observe(static_cast<std::int64_t>(k) * kBuffer, made + late(random));
        if (k < 200) {
            continue; // learning
        }
        const double now = made + kBufferSeconds / rate * 0.999;
        const std::int64_t rendered = static_cast<std::int64_t>(k + 1) * kBuffer;
        for (const double due : {now, now - 1.0 / 60.0 + 1e-6}) {
            ASSERT_GE(AudioFormat::secondsToFrames(mapping.audioTimeFor(due)), rendered) << "buffer " << k;
        }
        // Heard spacing on the frame clock: audio spacing divided by the device's rate.
        const double spacing = (mapping.audioTimeFor(now + 0.125) - mapping.audioTimeFor(now)) / rate;
        ASSERT_NEAR(spacing, 0.125, 0.0002) << "buffer " << k;
    }
    EXPECT_NEAR(mapping.drift(), GetParam().drift, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioClockMappingDrift,
                         ::testing::Values(DriftCase{0.0}, DriftCase{0.0001}, DriftCase{-0.0005},
                                           DriftCase{0.0667}));

TEST(AudioClockMapping, BeforeAnyStampAssumesTheRenderedFrames) {
    AudioClockMapping mapping(kBuffer, kLatency);
    mapping.assume(4800, 2.0); // 0.1 s rendered at clock 2.0
    EXPECT_FALSE(mapping.stamped());
    EXPECT_NEAR(mapping.audioTimeFor(2.0), 0.1 + kLatency - kBufferSeconds, 1e-12);
}
