#include "platform/audio/LowLatencyPlayer.hpp"

#include "AudioFixtures.hpp"
#include "Pump.hpp"
#include "platform/audio/DecodeWorkers.hpp"
#include "platform/core/CompletionQueue.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <future>
#include <thread>

using platform::AudioFormat;
using platform::LowLatencyPlayer;

namespace {

class LowLatencyPlayerTest : public ::testing::Test {
protected:
    // Makes a player whose files decode through `decoder` (the MP3 decoder when empty).
    std::unique_ptr<LowLatencyPlayer> makePlayer(platform::SampleLibrary::Decoder decoder = {}) {
        libraries.push_back(std::make_unique<platform::SampleLibrary>(
            queue, workers, dir.path(), std::move(decoder),
            [this](const std::string& line) { logs.push_back(line); }));
        auto player = std::make_unique<LowLatencyPlayer>(mixer, *libraries.back());
        listener = player->addLoadListener([this](const LowLatencyPlayer::LoadNotification& note) {
            notes.push_back(note);
            threads.push_back(std::this_thread::get_id());
        });
        return player;
    }

    // Loads one sound made of a constant level and returns its id.
    int loadConstant(LowLatencyPlayer& player, float level, std::int64_t frames) {
        nextConstant = audio_test::constant(level, frames);
        const std::size_t before = notes.size();
        player.load("constant.mp3");
        EXPECT_TRUE(audio_test::pumpUntil(queue, [&] { return notes.size() > before; }));
        return notes.back().soundId;
    }

    std::vector<float> render(int frames) {
        std::vector<float> left;
        std::vector<float> buffer(512 * 2);
        for (int done = 0; done < frames; done += 512) {
            mixer.render(buffer.data(), 512);
            for (int i = 0; i < 512; ++i) {
                left.push_back(buffer[static_cast<std::size_t>(i) * 2]);
            }
        }
        return left;
    }

    platform::SampleLibrary::Decoder constantDecoder() {
        return [this](const std::filesystem::path&) {
            return platform::DecodeResult{nextConstant, {}};
        };
    }

    audio_test::TempDir dir;
    platform::Mixer mixer;
    platform::CompletionQueue queue;
    platform::DecodeWorkers workers{2};
    std::vector<std::unique_ptr<platform::SampleLibrary>> libraries; // outlive the players
    std::vector<LowLatencyPlayer::LoadNotification> notes;
    std::vector<std::thread::id> threads;
    std::vector<std::string> logs;
    std::shared_ptr<const platform::PcmBuffer> nextConstant;
    int listener = 0;
};

} // namespace

TEST_F(LowLatencyPlayerTest, EveryOtherCallBeforeMaxStreamsIsRefused) {
    auto player = makePlayer();
    EXPECT_THROW(player->load("a.mp3"), std::logic_error);
    EXPECT_THROW((void)player->play(1, 1.0f, 1.0f), std::logic_error);
    EXPECT_THROW(player->stop(1), std::logic_error);
    EXPECT_THROW(player->unload(1), std::logic_error);
    EXPECT_THROW(player->setMaxStreams(0), std::invalid_argument);
    player->setMaxStreams(9);
    EXPECT_EQ(player->maxStreams(), 9);
    player->load("a.mp3");
    EXPECT_THROW(player->setMaxStreams(4), std::logic_error);
}

// With a limit of 9, the tenth play stops the oldest stream, at the new one's start frame.
TEST_F(LowLatencyPlayerTest, TenthPlayStopsTheOldest) {
    auto player = makePlayer(constantDecoder());
    player->setMaxStreams(9);
    const int sound = loadConstant(*player, 1.0f, 48000);
    std::vector<int> streams;
    for (int i = 1; i <= 9; ++i) {
        streams.push_back(player->play(sound, 0.01f * static_cast<float>(i), 0.0f, 0.0));
    }
    EXPECT_EQ(player->liveStreams(), 9);
    const int tenth = player->play(sound, 0.10f, 0.0f, AudioFormat::framesToSeconds(1000));
    EXPECT_GT(tenth, 0);
    EXPECT_EQ(player->liveStreams(), 9);
    EXPECT_FALSE(player->isPlaying(streams[0]));
    EXPECT_TRUE(player->isPlaying(streams[1]));
    EXPECT_TRUE(player->isPlaying(tenth));

    const auto left = render(2048);
    EXPECT_NEAR(left[999], 0.45f, 1e-5f);  // voices 1..9
    EXPECT_NEAR(left[1500], 0.54f, 1e-5f); // voices 2..10: the first has gone
    EXPECT_EQ(mixer.activeVoices(), 9);
}

TEST_F(LowLatencyPlayerTest, StopOfInvalidStreamIsHarmless) {
    auto player = makePlayer(constantDecoder());
    player->setMaxStreams(9);
    const int sound = loadConstant(*player, 0.5f, 48000);
    const int stream = player->play(sound, 1.0f, 1.0f);
    player->stop(-1);
    player->stop(0);
    player->stop(stream + 1000);
    EXPECT_TRUE(player->isPlaying(stream));
    player->stop(stream);
    player->stop(stream); // twice
    EXPECT_FALSE(player->isPlaying(stream));
    EXPECT_EQ(player->play(sound + 50, 1.0f, 1.0f), -1); // unknown sound
}

// Loads are told in request order even when the later file finishes decoding first.
TEST_F(LowLatencyPlayerTest, NotificationsFollowRequestOrderWhenALaterFileDecodesFirst) {
    std::promise<void> smallDone;
    std::shared_future<void> smallDoneFuture = smallDone.get_future().share();
    auto player = makePlayer([&](const std::filesystem::path& file) {
        if (file.filename() == "big.mp3") {
            smallDoneFuture.wait(); // finishes only after the small file has
            return platform::DecodeResult{audio_test::constant(0.1f, 480000), {}};
        }
        auto result = platform::DecodeResult{audio_test::constant(0.2f, 10), {}};
        smallDone.set_value();
        return result;
    });
    player->setMaxStreams(9);
    const int first = player->load("big.mp3");
    const int second = player->load("small.mp3");
    ASSERT_TRUE(audio_test::pumpUntil(queue, [&] { return notes.size() == 2; }));
    EXPECT_EQ(notes[0].request, first);
    EXPECT_EQ(notes[0].path, "big.mp3");
    EXPECT_EQ(notes[1].request, second);
    EXPECT_EQ(notes[1].path, "small.mp3");
    EXPECT_TRUE(notes[0].ok());
    EXPECT_TRUE(notes[1].ok());
    EXPECT_LT(notes[0].soundId, notes[1].soundId);
    for (const auto id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id()); // told on the main thread
    }
}

// The same with real MP3 files through the decoder: a long one, then a short one.
TEST_F(LowLatencyPlayerTest, RealFilesAreToldInRequestOrder) {
    audio_test::writeMp3(dir.path() / "long.mp3", audio_test::sine(220.0, 12.0));
    audio_test::writeMp3(dir.path() / "short.mp3", audio_test::sine(880.0, 0.05));
    auto player = makePlayer();
    player->setMaxStreams(9);
    player->load("long.mp3");
    player->load("short.mp3");
    player->load("long.mp3");
    ASSERT_TRUE(audio_test::pumpUntil(queue, [&] { return notes.size() == 3; }));
    EXPECT_EQ(notes[0].path, "long.mp3");
    EXPECT_EQ(notes[1].path, "short.mp3");
    EXPECT_EQ(notes[2].path, "long.mp3");
    for (const auto& note : notes) {
        EXPECT_TRUE(note.ok()) << note.error;
    }
    EXPECT_NE(notes[0].soundId, notes[2].soundId); // each load is a sound of its own
}

struct FailureCase {
    const char* path;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.path;
}

class LowLatencyPlayerFailure : public LowLatencyPlayerTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// A file that is missing, broken or outside the install directory is reported as a failed
// load (sound id -1, logged) in its turn, and the loads after it go on.
TEST_P(LowLatencyPlayerFailure, IsReportedAndLoadingGoesOn) {
    {
        std::ofstream garbage(dir.path() / "garbage.mp3");
        garbage << "this is not an mp3 file at all";
    }
    std::ofstream(dir.path() / "empty.mp3").close();
    audio_test::writeMp3(dir.path() / "good.mp3", audio_test::sine(440.0, 0.2));
    auto player = makePlayer();
    player->setMaxStreams(9);
    player->load(GetParam().path);
    player->load("good.mp3");
    ASSERT_TRUE(audio_test::pumpUntil(queue, [&] { return notes.size() == 2; }));
    EXPECT_FALSE(notes[0].ok());
    EXPECT_EQ(notes[0].soundId, -1);
    EXPECT_TRUE(player->fileExists("good.mp3"));
    if (std::string(GetParam().reason) != "cannot decode") {
        EXPECT_FALSE(player->fileExists(GetParam().path)); // missing, or outside the install directory
    }
    EXPECT_NE(notes[0].error.find(GetParam().reason), std::string::npos) << notes[0].error;
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(notes[1].ok());
    EXPECT_EQ(player->play(notes[0].soundId, 1.0f, 1.0f), -1);
}

INSTANTIATE_TEST_SUITE_P(Files, LowLatencyPlayerFailure,
                         ::testing::Values(FailureCase{"missing.mp3", "no such file"},
                                           FailureCase{"garbage.mp3", "cannot decode"},
                                           FailureCase{"empty.mp3", "cannot decode"},
                                           FailureCase{"../outside.mp3", "not a path inside"},
                                           FailureCase{"/etc/passwd", "not a path inside"},
                                           FailureCase{"sub\\..\\..\\outside.mp3", "not a path inside"},
                                           FailureCase{"", "not a path inside"}));

// An instrument id that leads out of the install directory is refused, and said once for
// that instrument, however many of its samples are asked for.
TEST_F(LowLatencyPlayerTest, ARefusedSamplePathIsLoggedOnceForItsFolder) {
    auto player = makePlayer();
    player->setMaxStreams(9);
    for (const char* path : {"instruments/../../etc/l8-36.mp3", "instruments/../../etc/l8-38.mp3",
                             "instruments/../../etc/l4-40.mp3", "/abs/l8-36.mp3", "/abs/l8-38.mp3"}) {
        EXPECT_FALSE(player->fileExists(path)) << path;
    }
    EXPECT_FALSE(player->fileExists("instruments/piano/missing.mp3")) << "missing, not refused";
    ASSERT_EQ(logs.size(), 2U);
    EXPECT_NE(logs[0].find("refused instruments/../../etc/l8-36.mp3"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("refused /abs/l8-36.mp3"), std::string::npos) << logs[1];
}

// Unloading releases the player's hold; a stream already playing it plays on to its end.
TEST_F(LowLatencyPlayerTest, UnloadWhilePlayingIsSafe) {
    auto player = makePlayer(constantDecoder());
    player->setMaxStreams(9);
    const int sound = loadConstant(*player, 0.5f, 700);
    std::weak_ptr<const platform::PcmBuffer> pcm = nextConstant;
    nextConstant.reset();
    const int stream = player->play(sound, 1.0f, 1.0f);
    player->unload(sound);
    EXPECT_FALSE(player->hasSound(sound));
    EXPECT_EQ(player->play(sound, 1.0f, 1.0f), -1);
    const auto left = render(1024);
    EXPECT_FLOAT_EQ(left[699], 0.5f);
    EXPECT_FALSE(pcm.expired()); // the ended voice still holds it, until the main thread takes it
    while (auto ended = mixer.popEnded()) {
        player->onVoiceEnded(ended->id);
    }
    EXPECT_TRUE(pcm.expired());
    EXPECT_FALSE(player->isPlaying(stream));
}
