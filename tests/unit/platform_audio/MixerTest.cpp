#include "platform/audio/Mixer.hpp"

#include "AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

using platform::AudioFormat;
using platform::Mixer;

namespace {

// Renders `frames` frames in blocks of `block` and returns the left channel.
std::vector<float> renderLeft(Mixer& mixer, int frames, int block = AudioFormat::kBufferFrames) {
    std::vector<float> left;
    std::vector<float> buffer(static_cast<std::size_t>(block) * 2);
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        mixer.render(buffer.data(), n);
        for (int i = 0; i < n; ++i) {
            left.push_back(buffer[static_cast<std::size_t>(i) * 2]);
        }
    }
    return left;
}

int firstNonZero(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

struct StartCase {
    std::int64_t startFrame;
    int block;
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) {
    return out << "frame " << c.startFrame << " in blocks of " << c.block;
}

class MixerStart : public ::testing::TestWithParam<StartCase> {};

// A start given on the audio clock lands on that very frame, wherever it falls in a buffer.
TEST_P(MixerStart, LandsOnItsFrame) {
    Mixer mixer;
    ASSERT_TRUE(mixer.start(1, audio_test::constant(0.25f, 100), 1.0f, 1.0f, GetParam().startFrame));
    const auto left = renderLeft(mixer, 4096, GetParam().block);
    EXPECT_EQ(firstNonZero(left), GetParam().startFrame);
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(GetParam().startFrame)], 0.25f);
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(GetParam().startFrame + 99)], 0.25f);
    EXPECT_EQ(left[static_cast<std::size_t>(GetParam().startFrame + 100)], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(OffsetsInAndAcrossBuffers, MixerStart,
                         ::testing::Values(StartCase{0, 512}, StartCase{1, 512}, StartCase{255, 512},
                                           StartCase{511, 512}, StartCase{512, 512}, StartCase{513, 512},
                                           StartCase{1500, 512}, StartCase{2047, 512}, StartCase{700, 480},
                                           StartCase{959, 480}, StartCase{3, 1}, StartCase{1000, 733}));

// A sound that spans a buffer boundary is continuous across it.
TEST(Mixer, VoiceContinuesAcrossBuffers) {
    Mixer mixer;
    auto pcm = std::make_shared<platform::PcmBuffer>();
    for (int i = 0; i < 1000; ++i) {
        pcm->samples.push_back(static_cast<float>(i) / 2000.0f);
        pcm->samples.push_back(0.0f);
    }
    mixer.start(1, pcm, 1.0f, 1.0f, 300);
    const auto left = renderLeft(mixer, 2048);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(300 + i)], static_cast<float>(i) / 2000.0f) << i;
    }
}

// A start whose frame was already rendered begins with the next rendered frame, not never.
TEST(Mixer, LateStartBeginsAtNextBuffer) {
    Mixer mixer;
    renderLeft(mixer, 1024);
    mixer.start(1, audio_test::constant(0.5f, 10), 1.0f, 1.0f, 100);
    const auto left = renderLeft(mixer, 512);
    EXPECT_EQ(firstNonZero(left), 0);
    EXPECT_EQ(mixer.renderedFrames(), 1536);
}

TEST(Mixer, LeftAndRightVolumes) {
    Mixer mixer;
    mixer.start(1, audio_test::constant(0.5f, 10), 0.2f, 0.8f);
    std::vector<float> out(16 * 2);
    mixer.render(out.data(), 16);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
}

// Stopping an id that was never started, or twice, changes nothing and reports nothing.
TEST(Mixer, StopOfUnknownIdIsHarmless) {
    Mixer mixer;
    mixer.start(1, audio_test::constant(0.25f, 4000), 1.0f, 1.0f);
    EXPECT_TRUE(mixer.stop(99));
    EXPECT_TRUE(mixer.stop(0));
    const auto left = renderLeft(mixer, 1024);
    EXPECT_FLOAT_EQ(left[1023], 0.25f);
    EXPECT_EQ(mixer.activeVoices(), 1);
    EXPECT_FALSE(mixer.popEnded().has_value());
}

// A stop fades out over a few frames (no click) and then reports the voice as ended, not completed.
TEST(Mixer, StopFadesThenEnds) {
    Mixer mixer;
    mixer.start(7, audio_test::constant(0.5f, 48000), 1.0f, 1.0f);
    mixer.stop(7, 200);
    const auto left = renderLeft(mixer, 1024);
    EXPECT_FLOAT_EQ(left[199], 0.5f);
    EXPECT_LT(left[200], 0.5f);
    EXPECT_GT(left[200], 0.45f);
    for (int i = 201; i < 200 + Mixer::kStopFadeFrames; ++i) {
        EXPECT_LE(left[static_cast<std::size_t>(i)], left[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(left[200 + Mixer::kStopFadeFrames], 0.0f);
    const auto ended = mixer.popEnded();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->id, 7u);
    EXPECT_FALSE(ended->completed);
    EXPECT_NE(ended->sound, nullptr); // handed back, to be released on the main thread
}

TEST(Mixer, VoiceThatPlaysOutIsCompleted) {
    Mixer mixer;
    mixer.start(3, audio_test::constant(0.5f, 100), 1.0f, 1.0f, 50);
    renderLeft(mixer, 512);
    const auto ended = mixer.popEnded();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->id, 3u);
    EXPECT_TRUE(ended->completed);
    EXPECT_EQ(mixer.activeVoices(), 0);
}

// Many loud voices at once: the sum is limited, never wrapped or clipped past full scale.
TEST(Mixer, ManyLoudVoicesStayInsideFullScale) {
    Mixer mixer;
    for (platform::VoiceId id = 1; id <= 40; ++id) {
        auto tone = std::make_shared<platform::PcmBuffer>();
        tone->samples = audio_test::sine(110.0 * id, 0.5, 0.95f);
        mixer.start(id, tone, 1.0f, 1.0f, static_cast<std::int64_t>(id) * 37);
    }
    std::vector<float> out(512 * 2);
    float peak = 0.0f;
    for (int block = 0; block < 60; ++block) {
        mixer.render(out.data(), 512);
        for (const float s : out) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
        }
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f); // still loud: limited, not muted
}

// Loud passages are turned down before their peaks arrive: only single samples reach the
// ceiling, never a flattened top of several, whatever the buffer size; starts stay on their frames.
TEST(Mixer, LimiterLooksAheadInsteadOfFlatteningPeaks) {
    for (const int block : {512, 480, 64, 1}) {
        SCOPED_TRACE(block);
        Mixer mixer;
        for (platform::VoiceId id = 1; id <= 12; ++id) {
            auto tone = std::make_shared<platform::PcmBuffer>();
            tone->samples = audio_test::sine(97.0 * id, 0.3, 0.6f);
            mixer.start(id, tone, 1.0f, 1.0f, 1000 + static_cast<std::int64_t>(id) * 211);
        }
        const auto left = renderLeft(mixer, 24000, block);
        EXPECT_EQ(firstNonZero(left), 1212) << "the first tone, from its first sample after zero";
        int atCeiling = 0;
        int longestRun = 0;
        int run = 0;
        for (const float s : left) {
            ASSERT_LE(std::fabs(s), Mixer::kLimiterThreshold);
            const bool at = std::fabs(s) >= Mixer::kLimiterThreshold - 1e-6f;
            atCeiling += at ? 1 : 0;
            run = at ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_GT(atCeiling, 0) << "loud enough to be limited";
        EXPECT_LE(longestRun, 1);
    }
}

// A render of no frames still takes the queued commands (a caller may count voices between buffers).
TEST(Mixer, ARenderOfNoFramesTakesTheCommands) {
    Mixer mixer;
    mixer.start(1, audio_test::constant(0.25f, 1000), 1.0f, 1.0f);
    mixer.render(nullptr, 0);
    EXPECT_EQ(mixer.activeVoices(), 1);
    EXPECT_EQ(mixer.renderedFrames(), 0);
}

// Below the limiter's threshold the mix is the exact sum.
TEST(Mixer, QuietVoicesSumExactly) {
    Mixer mixer;
    mixer.start(1, audio_test::constant(0.25f, 1000), 1.0f, 1.0f);
    mixer.start(2, audio_test::constant(0.125f, 1000), 1.0f, 1.0f, 10);
    const auto left = renderLeft(mixer, 512);
    EXPECT_FLOAT_EQ(left[5], 0.25f);
    EXPECT_FLOAT_EQ(left[10], 0.375f);
}

// The note player and the sound output count their ids apart: the same number under two owners
// is two voices, a stop reaches only its owner's, and each end goes back tagged with its owner.
TEST(Mixer, VoicesOfTwoOwnersWithOneIdStayApart) {
    using platform::VoiceOwner;
    Mixer mixer;
    mixer.start(1, audio_test::constant(0.25f, 100000), 1.0f, 1.0f, Mixer::kNow, VoiceOwner::NotePlayer);
    mixer.start(1, audio_test::constant(0.5f, 100000), 1.0f, 1.0f, Mixer::kNow, VoiceOwner::SoundOutput);
    renderLeft(mixer, 512);
    EXPECT_EQ(mixer.activeVoices(), 2);
    mixer.stop(1, Mixer::kNow, VoiceOwner::SoundOutput);
    const auto left = renderLeft(mixer, 1024);
    EXPECT_FLOAT_EQ(left.back(), 0.25f); // the note plays on
    const auto ended = mixer.popEnded();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->id, 1u);
    EXPECT_EQ(ended->owner, VoiceOwner::SoundOutput);
    EXPECT_FALSE(mixer.popEnded().has_value());
    EXPECT_EQ(mixer.activeVoices(), 1);
}
