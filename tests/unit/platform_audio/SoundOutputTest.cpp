#include "platform/audio/SoundOutput.hpp"

#include "AudioFixtures.hpp"
#include "Pump.hpp"
#include "platform/audio/DecodeWorkers.hpp"
#include "platform/core/CompletionQueue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

using platform::SoundOutput;

namespace {

struct Completed {
    SoundOutput::PlaybackId id;
    bool finished;
    std::thread::id thread;
};

class SoundOutputTest : public ::testing::Test {
protected:
    SoundOutputTest() {
        audio_test::writeMp3(dir.path() / "assets" / "click.mp3", audio_test::sine(660.0, 0.1));
    }

    SoundOutput::Completion recorder() {
        return [this](SoundOutput::PlaybackId id, bool finished) {
            completed.push_back({id, finished, std::this_thread::get_id()});
        };
    }

    // One frame of the loop: completions, the mixer's buffer, ended voices to their owner.
    void frame() {
        queue.drain();
        std::vector<float> buffer(512 * 2);
        mixer.render(buffer.data(), 512);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            peak = std::max(peak, std::fabs(buffer[i]));
        }
        while (auto ended = mixer.popEnded()) {
            output.onVoiceEnded(ended->id, ended->completed);
        }
    }

    audio_test::TempDir dir;
    platform::Mixer mixer;
    platform::CompletionQueue queue;
    platform::DecodeWorkers workers{2};
    std::vector<std::string> logs;
    platform::SampleLibrary library{queue, workers, dir.path(), {}, [this](const std::string& l) {
                                        logs.push_back(l);
                                    }};
    SoundOutput output{mixer, queue, library};
    std::vector<Completed> completed;
    float peak = 0.0f;
};

} // namespace

// Two playbacks of one file overlap; each reports its end exactly once, on the main thread.
TEST_F(SoundOutputTest, OverlappingPlaybacksEachCompleteOnce) {
    const auto first = output.play("assets/click.mp3", recorder());
    const auto second = output.play("assets/click.mp3", recorder());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    ASSERT_TRUE(audio_test::pumpUntil(
        queue, [&] { return completed.size() == 2; }, [&] { frame(); }));
    for (int i = 0; i < 40; ++i) {
        frame(); // nothing more may come
    }
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].id + completed[1].id, first + second);
    EXPECT_NE(completed[0].id, completed[1].id);
    for (const auto& c : completed) {
        EXPECT_TRUE(c.finished);
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    }
    EXPECT_GT(peak, 0.6f); // both at once: louder than the one file's 0.5 peak
    EXPECT_EQ(output.playing(), 0);
    EXPECT_TRUE(output.isCached("assets/click.mp3"));
}

// Once cached, a file plays without decoding again, starting in the next buffer.
TEST_F(SoundOutputTest, CachedFileStartsAtOnce) {
    ASSERT_TRUE(output.preload("assets/click.mp3"));
    ASSERT_TRUE(audio_test::pumpUntil(queue, [&] { return output.isCached("assets/click.mp3"); }));
    output.play("assets/click.mp3", recorder());
    std::vector<float> buffer(512 * 2);
    mixer.render(buffer.data(), 512);
    EXPECT_GT(std::fabs(buffer[2 * 100]) + std::fabs(buffer[2 * 101]), 0.0f);
}

TEST_F(SoundOutputTest, MissingFilePlaysNothing) {
    EXPECT_EQ(output.play("assets/none.mp3", recorder()), 0);
    EXPECT_EQ(output.play("../click.mp3", recorder()), 0);
    EXPECT_FALSE(output.preload("assets/none.mp3"));
    EXPECT_EQ(logs.size(), 3u);
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_TRUE(completed.empty());
}

// A stopped playback still reports its end once, as not finished; so does one stopped
// before its file was decoded.
TEST_F(SoundOutputTest, StopReportsOnceAsNotFinished) {
    const auto early = output.play("assets/click.mp3", recorder());
    output.stop(early); // still decoding
    const auto late = output.play("assets/click.mp3", recorder());
    ASSERT_TRUE(audio_test::pumpUntil(
        queue, [&] { return output.isCached("assets/click.mp3"); }, [&] { frame(); }));
    frame();
    output.stop(late);
    output.stop(late);
    output.stop(12345);
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].id, early);
    EXPECT_FALSE(completed[0].finished);
    EXPECT_EQ(completed[1].id, late);
    EXPECT_FALSE(completed[1].finished);
}

// A file that exists but cannot be decoded ends its playbacks as not finished.
TEST_F(SoundOutputTest, UndecodableFileCompletesAsNotFinished) {
    std::ofstream(dir.path() / "assets" / "bad.mp3") << "not audio";
    const auto id = output.play("assets/bad.mp3", recorder());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(audio_test::pumpUntil(
        queue, [&] { return completed.size() == 1; }, [&] { frame(); }));
    EXPECT_FALSE(completed[0].finished);
    EXPECT_EQ(output.play("assets/bad.mp3", recorder()), 0); // known bad: refused at once
}
