#include "platform/audio/AudioSystem.hpp"

#include "AudioFixtures.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using platform::AudioFormat;
using platform::AudioSystem;

namespace {

class AudioSystemTest : public ::testing::Test {
protected:
    AudioSystemTest() {
        audio_test::writeMp3(dir.path() / "instruments" / "piano" / "l8-36.mp3",
                             audio_test::sine(261.6, 0.3));
        audio_test::writeMp3(dir.path() / "assets" / "ui-sounds" / "ping.mp3", audio_test::sine(1200.0, 0.1));
    }

    // A short headless session: load a sample, play notes on exact times and an
    // interface sound, with uneven frame times. Returns the WAV's bytes.
    std::vector<unsigned char> session(const std::filesystem::path& wav) {
        platform::VirtualClock clock;
        platform::CompletionQueue queue;
        platform::FrameLoop loop;
        AudioSystem::Options options;
        options.headless = true;
        options.installDir = dir.path();
        options.audioOut = wav;
        AudioSystem audio(queue, clock, options);
        loop.add(platform::FramePhase::Completions, [&](double) { queue.drain(); });
        audio.install(loop);

        auto& player = audio.notePlayer();
        player.setMaxStreams(9);
        int sound = -1;
        player.addLoadListener([&](const auto& note) { sound = note.soundId; });
        player.load("instruments/piano/l8-36.mp3");
        int completions = 0;
        double nextNote = 0.1;
        for (int frame = 0; frame < 90; ++frame) {
            const double dt = (frame % 3 == 0 ? 14.0 : frame % 3 == 1 ? 17.0 : 20.0) / 1000.0;
            clock.advance(dt);
            if (sound >= 0) {
                while (nextNote <= clock.nowSeconds()) {
                    player.play(sound, 0.8f, 0.6f, audio.audioTimeFor(nextNote));
                    nextNote += 0.125;
                }
            }
            if (frame == 30) {
                audio.soundOutput().play("assets/ui-sounds/ping.mp3", [&](int, bool) { ++completions; });
            }
            loop.runFrame(dt);
        }
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(audio.audioOutError(), "");
        audio.closeAudioOut();
        return audio_test::readBytes(wav);
    }

    audio_test::TempDir dir;
};

} // namespace

// The same commands on the same frames give byte-identical audio.
TEST_F(AudioSystemTest, HeadlessRunsAreByteIdentical) {
    const auto first = session(dir.path() / "a.wav");
    const auto second = session(dir.path() / "b.wav");
    ASSERT_GT(first.size(), 44u);
    EXPECT_EQ(first, second);
    // Something was heard, and exactly the frames of the session's time were written.
    const std::size_t dataBytes = first.size() - 44;
    const double seconds = 30 * (14.0 + 17.0 + 20.0) / 1000.0;
    EXPECT_EQ(dataBytes, static_cast<std::size_t>(std::llround(seconds * AudioFormat::kSampleRate)) * 4);
    bool loud = false;
    for (std::size_t i = 44; i + 1 < first.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(first[i] | (first[i + 1] << 8));
        loud = loud || std::abs(v) > 8000;
    }
    EXPECT_TRUE(loud);
}

// Through the whole stack (MP3 file, decoder, note player, headless driver, WAV): a note given
// a start time begins on exactly that sample of the written audio, whatever the frame times.
TEST_F(AudioSystemTest, TimedNoteLandsOnItsSampleOfTheWrittenAudio) {
    std::vector<float> tone = audio_test::sine(500.0, 0.02);
    for (std::size_t i = 0; i < tone.size() / 2; ++i) { // a cosine: loud from its first sample
        tone[i * 2] = tone[i * 2 + 1] =
            0.5f * std::cos(2.0f * 3.14159265f * 500.0f * static_cast<float>(i) / 48000.0f);
    }
    audio_test::writeMp3(dir.path() / "click.mp3", tone);
    const std::vector<std::int64_t> starts = {4801, 6000, 8191, 10240, 12345, 20000}; // in and across buffers
    platform::VirtualClock clock;
    platform::CompletionQueue queue;
    platform::FrameLoop loop;
    AudioSystem::Options options;
    options.headless = true;
    options.installDir = dir.path();
    options.audioOut = dir.path() / "timed.wav";
    options.audioOutEncoding = platform::WavWriter::Encoding::Float32;
    {
        AudioSystem audio(queue, clock, options);
        loop.add(platform::FramePhase::Completions, [&](double) { queue.drain(); });
        audio.install(loop);
        audio.notePlayer().setMaxStreams(9);
        int sound = -1;
        audio.notePlayer().addLoadListener([&](const auto& note) { sound = note.soundId; });
        audio.notePlayer().load("click.mp3");
        std::size_t next = 0;
        for (int frame = 0; frame < 40; ++frame) {
            const double dt = (13 + (frame * 7) % 8) / 1000.0; // 13..20 ms
            clock.advance(dt);
            // Each note is played in the first frame at or after it is due, as the game does.
            while (sound >= 0 && next < starts.size() &&
                   AudioFormat::framesToSeconds(starts[next]) <= clock.nowSeconds()) {
                audio.notePlayer().play(sound, 1.0f, 1.0f,
                                        audio.audioTimeFor(AudioFormat::framesToSeconds(starts[next])));
                ++next;
            }
            loop.runFrame(dt);
        }
        ASSERT_EQ(next, starts.size());
    }
    const auto bytes = audio_test::readBytes(dir.path() / "timed.wav");
    std::vector<float> left;
    for (std::size_t at = 44; at + 8 <= bytes.size(); at += 8) {
        float v = 0.0f;
        std::memcpy(&v, &bytes[at], 4);
        left.push_back(v);
    }
    std::vector<std::int64_t> onsets;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != 0.0f && (i == 0 || left[i - 1] == 0.0f) &&
            (onsets.empty() || i - onsets.back() > 1000)) {
            onsets.push_back(static_cast<std::int64_t>(i));
        }
    }
    EXPECT_EQ(onsets, starts);
}

// The headless audio clock is the frame clock: after a frame, exactly its time is rendered.
TEST_F(AudioSystemTest, HeadlessClockFollowsTheFrameClock) {
    platform::VirtualClock clock;
    platform::CompletionQueue queue;
    platform::FrameLoop loop;
    AudioSystem::Options options;
    options.headless = true;
    options.installDir = dir.path();
    AudioSystem audio(queue, clock, options);
    audio.install(loop);
    EXPECT_FALSE(audio.realTime());
    for (int i = 0; i < 7; ++i) {
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    }
    EXPECT_EQ(audio.mixer().renderedFrames(), AudioFormat::secondsToFrames(7.0 / 60.0));
    EXPECT_DOUBLE_EQ(audio.audioTimeFor(0.5), 0.5);
    EXPECT_DOUBLE_EQ(audio.nextBufferHeardAt(), audio.audioNowSeconds());
}

// A window run on a machine without a sound card (SDL's dummy driver in tests) still runs.
TEST_F(AudioSystemTest, RealTimeDeviceOpensOrFallsBack) {
    platform::SteadyClock clock;
    platform::CompletionQueue queue;
    std::vector<std::string> logs;
    AudioSystem::Options options;
    options.installDir = dir.path();
    options.log = [&](const std::string& l) {
        logs.push_back(l);
    };
    AudioSystem audio(queue, clock, options);
    audio.notePlayer().setMaxStreams(9);
    audio.advance();
    audio.update();
    if (audio.realTime()) {
        // The mapping puts a sound due now at least one buffer ahead of what is rendered.
        const double start = audio.audioTimeFor(clock.nowSeconds());
        EXPECT_TRUE(std::isfinite(start));
    } else {
        EXPECT_FALSE(logs.empty());
    }
}
