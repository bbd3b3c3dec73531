#include "platform/audio/SampleLibrary.hpp"

#include "AudioFixtures.hpp"
#include "Pump.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/DecodeWorkers.hpp"
#include "platform/audio/LowLatencyPlayer.hpp"
#include "platform/audio/SoundOutput.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

using platform::DecodeResult;
using platform::PcmBuffer;
using platform::SampleLibrary;

namespace {

constexpr const char* kSample = "instruments/piano/l4-48.mp3";

// A decoder that counts its calls and answers a constant level (or a failure), optionally held back
// until the test lets it go, so asks can be made while a decode is under way.
class CountingDecoder {
public:
    explicit CountingDecoder(bool holdBack = false) {
        if (!holdBack) {
            release();
        }
    }

    SampleLibrary::Decoder decoder() {
        return [this](const std::filesystem::path&) {
            ++calls_;
            gate_.wait();
            if (failing_) {
                return DecodeResult::failure("cannot decode: broken on purpose");
            }
            return DecodeResult{audio_test::constant(0.25f, 4800), {}};
        };
    }
    void release() { open_.set_value(); }
    void failFromNowOn() { failing_ = true; }
    [[nodiscard]] int calls() const { return calls_; }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    std::atomic<int> calls_ = 0;
    std::atomic<bool> failing_ = false;
};

// What one ask was told.
struct Answer {
    std::optional<DecodeResult> result;
    SampleLibrary::Decoded recorder() {
        return [this](DecodeResult r) {
            result = std::move(r);
        };
    }
    [[nodiscard]] bool told() const { return result.has_value(); }
};

class SampleLibraryTest : public ::testing::Test {
protected:
    SampleLibraryTest() { std::ofstream(dir.path() / "sample.mp3").close(); }

    std::filesystem::path file() const { return dir.path() / "sample.mp3"; }
    bool pumpUntilTold(std::initializer_list<const Answer*> answers) {
        return audio_test::pumpUntil(queue, [&] {
            return std::all_of(answers.begin(), answers.end(), [](const Answer* a) { return a->told(); });
        });
    }
    void pumpFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            queue.drain();
        }
    }

    audio_test::TempDir dir;
    platform::CompletionQueue queue;
    platform::DecodeWorkers workers{2};
};

} // namespace

// Asks for one file while it decodes wait for that decode, and each gets the same sound.
TEST_F(SampleLibraryTest, AsksWhileAFileDecodesShareItsOneDecode) {
    CountingDecoder decoding(/*holdBack=*/true);
    SampleLibrary library(queue, workers, dir.path(), decoding.decoder());
    Answer first, second, third;
    library.request(file(), first.recorder());
    library.request(file(), second.recorder());
    library.request(dir.path() / "." / "sample.mp3", third.recorder()); // the same file, spelt otherwise
    decoding.release();
    ASSERT_TRUE(pumpUntilTold({&first, &second, &third}));
    EXPECT_EQ(decoding.calls(), 1);
    ASSERT_TRUE(first.result->ok());
    EXPECT_EQ(second.result->pcm.get(), first.result->pcm.get());
    EXPECT_EQ(third.result->pcm.get(), first.result->pcm.get());
}

// While anyone holds a file's sound, asking again hands that sound; once everyone let it go it is
// freed (the library keeps nothing of its own) and the next ask decodes the file again.
TEST_F(SampleLibraryTest, AHeldSoundIsHandedAgainAndAReleasedOneIsFreedAndDecodedAgain) {
    CountingDecoder decoding;
    SampleLibrary library(queue, workers, dir.path(), decoding.decoder());
    Answer first;
    library.request(file(), first.recorder());
    ASSERT_TRUE(pumpUntilTold({&first}));

    Answer whileHeld;
    library.request(file(), whileHeld.recorder());
    EXPECT_FALSE(whileHeld.told()) << "told later, in its turn, not inside the ask";
    ASSERT_TRUE(pumpUntilTold({&whileHeld}));
    EXPECT_EQ(decoding.calls(), 1);
    EXPECT_EQ(whileHeld.result->pcm.get(), first.result->pcm.get());

    std::weak_ptr<const PcmBuffer> watched = first.result->pcm;
    first.result.reset();
    whileHeld.result.reset();
    EXPECT_TRUE(watched.expired()) << "the library must not keep a sound its users released";

    Answer afterRelease;
    library.request(file(), afterRelease.recorder());
    ASSERT_TRUE(pumpUntilTold({&afterRelease}));
    EXPECT_EQ(decoding.calls(), 2);
    EXPECT_TRUE(afterRelease.result->ok());
}

// A failed decode is told to every ask that waited for it; nothing remembers it, so the next ask
// tries the file again.
TEST_F(SampleLibraryTest, AFailureReachesEveryWaiterAndTheNextAskTriesAgain) {
    CountingDecoder decoding(/*holdBack=*/true);
    decoding.failFromNowOn();
    SampleLibrary library(queue, workers, dir.path(), decoding.decoder());
    Answer first, second;
    library.request(file(), first.recorder());
    library.request(file(), second.recorder());
    decoding.release();
    ASSERT_TRUE(pumpUntilTold({&first, &second}));
    EXPECT_EQ(decoding.calls(), 1);
    for (const Answer* answer : {&first, &second}) {
        EXPECT_FALSE(answer->result->ok());
        EXPECT_NE(answer->result->error.find("broken on purpose"), std::string::npos);
    }
    Answer again;
    library.request(file(), again.recorder());
    ASSERT_TRUE(pumpUntilTold({&again}));
    EXPECT_EQ(decoding.calls(), 2);
}

// Whatever was on its way when the library went is never handed back: a decoded file, a failure,
// a held sound's answer. (Workers of 0 threads decode inside the ask, so each answer is posted and
// waiting in the queue when the library goes.)
TEST_F(SampleLibraryTest, NothingIsHandedBackAfterTheLibraryHasGone) {
    enum class Ask { Decode, Failure, HeldSound };
    const std::pair<Ask, const char*> cases[] = {{Ask::Decode, "a decoded file"},
                                                 {Ask::Failure, "a failure"},
                                                 {Ask::HeldSound, "a held sound's answer"}};
    for (const auto& [ask, label] : cases) {
        CountingDecoder decoding;
        platform::DecodeWorkers inside{0};
        Answer holder, answer;
        {
            SampleLibrary library(queue, inside, dir.path(), decoding.decoder());
            if (ask == Ask::HeldSound) {
                library.request(file(), holder.recorder());
                queue.drain();
                ASSERT_TRUE(holder.told()) << label;
            }
            if (ask == Ask::Failure) {
                library.fail("refused", answer.recorder());
            } else {
                library.request(file(), answer.recorder());
            }
        }
        EXPECT_FALSE(queue.empty()) << label << ": the answer should be waiting";
        pumpFrames(2);
        EXPECT_FALSE(answer.told()) << label;
    }
}

// A player that goes while its file decodes is not told (the library lives on), and the file
// still reaches whoever else asked for it.
TEST_F(SampleLibraryTest, APlayerGoneWhileItsFileDecodesIsNotTold) {
    CountingDecoder decoding(/*holdBack=*/true);
    SampleLibrary library(queue, workers, dir.path(), decoding.decoder());
    platform::Mixer mixer;
    int toldGone = 0;
    {
        platform::LowLatencyPlayer goneNotes(mixer, library);
        goneNotes.setMaxStreams(9);
        goneNotes.addLoadListener([&](const auto&) { ++toldGone; });
        goneNotes.load("sample.mp3");
        platform::SoundOutput goneOutput(mixer, queue, library);
        ASSERT_GT(goneOutput.play("sample.mp3", [&](int, bool) { ++toldGone; }), 0);
    }
    platform::LowLatencyPlayer player(mixer, library);
    player.setMaxStreams(9);
    std::vector<platform::LowLatencyPlayer::LoadNotification> notes;
    player.addLoadListener([&](const auto& note) { notes.push_back(note); });
    player.load("sample.mp3");
    decoding.release();
    ASSERT_TRUE(audio_test::pumpUntil(queue, [&] { return notes.size() == 1; }));
    pumpFrames(2);
    EXPECT_TRUE(notes[0].ok());
    EXPECT_EQ(toldGone, 0);
    EXPECT_EQ(decoding.calls(), 1);
    std::vector<float> buffer(64 * 2);
    mixer.render(buffer.data(), 64);
    EXPECT_EQ(mixer.activeVoices(), 0) << "nothing started for the output that went";
}

namespace {

struct SharingCase {
    const char* label;
    bool notesFirst;       // the note player asks first, else the sound output
    bool secondInOneFrame; // the second ask comes before the first is answered
};

std::ostream& operator<<(std::ostream& out, const SharingCase& c) {
    return out << c.label;
}

class SharedSamples : public ::testing::TestWithParam<SharingCase> {};

} // namespace

// The audio system's two players share one library: a sample the menu melody plays through the
// sound output and a game loads into the note player is decoded once, and both play that sound.
TEST_P(SharedSamples, AFileBothPlayersUseIsDecodedOnceAndBothPlayIt) {
    const SharingCase& c = GetParam();
    audio_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "instruments" / "piano");
    std::ofstream(dir.path() / kSample).close(); // the decoder is injected; the file need only be there
    CountingDecoder decoding;
    platform::CompletionQueue queue;
    platform::VirtualClock clock;
    platform::AudioSystem::Options options;
    options.headless = true;
    options.installDir = dir.path();
    options.decoder = decoding.decoder();
    platform::AudioSystem audio(queue, clock, options);
    auto& notes = audio.notePlayer();
    notes.setMaxStreams(9);
    int sound = -1;
    notes.addLoadListener([&](const auto& note) { sound = note.soundId; });
    int melodyPlayback = 0;
    const std::function<void()> askNotes = [&] {
        notes.load(kSample);
    };
    const std::function<void()> askMelody = [&] {
        melodyPlayback = audio.soundOutput().play(kSample);
    };

    (c.notesFirst ? askNotes : askMelody)();
    if (!c.secondInOneFrame) {
        queue.drain();
    }
    (c.notesFirst ? askMelody : askNotes)();
    queue.drain();
    queue.drain();

    EXPECT_EQ(decoding.calls(), 1);
    ASSERT_GE(sound, 0);
    ASSERT_GT(melodyPlayback, 0);
    EXPECT_TRUE(audio.soundOutput().isPlaying(melodyPlayback));
    ASSERT_GT(notes.play(sound, 1.0f, 1.0f), 0);
    std::vector<float> buffer(256 * 2);
    audio.mixer().render(buffer.data(), 256);
    EXPECT_FLOAT_EQ(buffer[2 * 100], 0.5f) << "the melody's 0.25 and the note's 0.25";
}

INSTANTIATE_TEST_SUITE_P(BothPlayers, SharedSamples,
                         ::testing::Values(SharingCase{"MelodyThenNotesInOneFrame", false, true},
                                           SharingCase{"NotesThenMelodyInOneFrame", true, true},
                                           SharingCase{"MelodyThenNotesOnceItPlays", false, false},
                                           SharingCase{"NotesThenMelodyOnceLoaded", true, false}),
                         [](const auto& param) { return std::string(param.param.label); });
