/*
 * Checks the sample caches, the song cache above them, the effect pool and the menu melody against
 * two recording fakes. Caching a song turns its notes into load requests to the low-latency fake;
 * answering these reports progress to the game and files the sound ids that later notes play with.
 * Effects and the menu melody go to the second fake, where a playback runs until endAll. Time
 * moves only through advanceMs, so delayed completions can be pinned to the millisecond.
 */
#include "framework/Core.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/NativeSoundCache.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/UISounds.hpp"
#include "game/music/Song.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "game/sound/Store.hpp"
#include "game/sound/UISongController.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/SingletonRegistry.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "tests/support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <sstream>

namespace keyrush {
namespace {

// The low-latency player, as the caches see it: loads answered when the test says so.
class FakePlayer : public halcyon::LowLatencySoundPlayer {
public:
    void setMaxStreams(int count) override { maxStreams = count; }
    // Every path exists unless a test lists it in missing, so no sample files are needed on disk.
    bool fileExists(const std::string& path) const override { return !missing.contains(path); }
    // Returns no id to the caller: it reaches the cache only through the listener. Ids count up
    // from 100 in the order of asking, so the third file loaded is 102.
    void load(const std::string& path) override {
        loads.push_back(path);
        pendingLoads.push_back(nextSoundId++);
    }
    void setLoadListener(LoadListener l) override { listener = std::move(l); }
    // Stream ids start at 1 and sound ids at 100, so a mix-up of the two shows in the small
    // numbers used here. The start moment is ignored.
    int play(int soundId, double left, double right, std::optional<double>) override {
        plays.push_back({soundId, left, right});
        return nextStreamId++;
    }
    void stop(int streamId, std::optional<double>) override { stops.push_back(streamId); }
    void unload(int soundId) override { unloads.push_back(soundId); }

    // Answers every load asked so far, one notification each, in order.
    void answerLoads() {
        while (!pendingLoads.empty()) {
            const int id = pendingLoads.front();
            // Removed before the listener runs, so a load asked for from inside the listener joins
            // the end of the queue and is answered in the same call.
            pendingLoads.pop_front();
            ASSERT_TRUE(listener) << "a load was answered with nobody listening";
            listener(id);
        }
    }

    struct Play {
        int soundId;
        double left, right;
    };
    int maxStreams = 0;
    std::set<std::string> missing;
    std::vector<std::string> loads;
    std::deque<int> pendingLoads;
    std::vector<Play> plays;
    std::vector<int> stops, unloads;
    LoadListener listener;
    int nextSoundId = 100;
    int nextStreamId = 1;
};

// The ordinary output: playbacks end when the test says so.
class FakeOutput : public halcyon::EffectOutput {
public:
    bool preload(std::string_view path) override {
        preloads.emplace_back(path);
        return true;
    }
    bool play(std::string_view path, double, Completion onComplete) override {
        played.emplace_back(path);
        // The completion is kept and not called, which leaves the effect playing and lets tests
        // create overlaps.
        running.push_back(std::move(onComplete));
        return true;
    }
    void endAll() {
        // The list is moved out first because a completion may start another effect. That would
        // append to running and invalidate a loop over it; here the new playback waits for the
        // next endAll.
        auto ending = std::move(running);
        running.clear();
        for (auto& end : ending) {
            // Calling an empty std::function throws, so playbacks without a completion are
            // skipped.
            if (end) {
                end();
            }
        }
    }
    std::vector<std::string> preloads, played;
    std::vector<Completion> running;
};

class ProgressGame : public halcyon::Game {
public:
    using Game::Game;
    void onNativeSoundLoadProgress(int percent) override { reports.push_back(percent); }
    std::vector<int> reports;
};

class SoundPlayersTest : public testing::GameHarness<ProgressGame> {
protected:
    void SetUp() override {
        // Leftovers go first, then the fakes are put in place before the game starts, so that
        // whatever it touches on starting finds them.
        resetAll();
        player = std::make_shared<FakePlayer>();
        output = std::make_shared<FakeOutput>();
        halcyon::NativeSounds::setPlayer(player);
        halcyon::AudioPool::setOutput(output);
        // The timers are stepped by hand, the stage never runs a frame.
        testing::FrameOptions options;
        options.stage.reset();
        options.gameOnStage = false;
        startFrame(options);
        std::ifstream in(PROGRESS_FIXTURE);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(AppData::getInstance().loadDocumentText(text.str()).ok());
        auto& caches = halcyon::NativeSounds::getInstance();
        // One cache per instrument, so that a song can be cached for whichever instrument a test
        // names.
        for (const auto& instrument : AppData::getInstance().instruments) {
            caches.addCache(instrument.id);
        }
    }
    void TearDown() override {
        GameHarness::TearDown();
        resetAll();
        halcyon::AudioPool::setOutput(nullptr);
    }
    static void resetAll() {
        resetSingletons();
        // A static field outside the singletons, so it is cleared by hand; otherwise it would
        // carry over into the next test.
        NativeAudioCache::lastCached = nullptr;
    }
    void advanceMs(std::int64_t ms) {
        // The clock moves before the timers are stepped, since a step fires what is due at the
        // time it reads.
        clock.advance(static_cast<double>(ms) / 1000.0);
        timers->step();
    }
    static Instrument instrument(const std::string& id) {
        // The lookup result is dereferenced unchecked, so the id must be one from the loaded
        // document.
        return *AppData::getInstance().findInstrumentById(id);
    }

    // A main track of `count` distinct sixteenth notes, climbing by semitones from C2.
    static std::shared_ptr<Song> chromaticSong(int count) {
        static const char* pitches[] = {"c", "c+", "d", "d+", "e", "f", "f+", "g", "g+", "a", "a+", "b"};
        std::string text = "l16 o2 ";
        for (int i = 0; i < count; ++i) {
            // Moves up an octave after each twelve notes: i = 12 writes "> c", an octave above the
            // first note. Without it the pitches would repeat, share samples and make fewer loads
            // than count.
            if (i > 0 && i % 12 == 0) {
                text += "> ";
            }
            text += std::string(pitches[i % 12]) + " ";
        }
        return makeSong(text);
    }
    static std::shared_ptr<Song> makeSong(const std::string& main, std::vector<std::string> others = {},
                                          std::optional<std::string> backVocal = std::nullopt) {
        // The closing 0.4 is the volume for tracks other than the main one, which the back-vocal
        // test relies on.
        auto song = std::make_shared<Song>("Test", "", 1, "test", 120, 1.05, 8, 0, 1, 0.4);
        song->initWithRawData(main, std::nullopt, others, backVocal);
        return song;
    }

    std::shared_ptr<FakePlayer> player;
    std::shared_ptr<FakeOutput> output;
};

TEST_F(SoundPlayersTest, ProgressIsReportedPerSampleAndTruncated) {
    struct Case {
        int serials;
        std::size_t reportIndex;
        int expected;
    };
    // In doubles 0.29 x 100 comes out just below 29, so cutting off the fraction reports 28 for
    // the 29th of 100 samples. The last report must still reach 100.
    for (const Case c : {Case{30, 29, 100}, Case{100, 28, 28}, Case{100, 99, 100}}) {
        TearDown();
        SetUp();
        bool done = false;
        NativeAudioCache cache;
        cache.cacheSong(chromaticSong(c.serials), instrument("piano"), [&] { done = true; });
        // The first pass answers everything already asked for, and later passes find an empty
        // queue. The repetition would also serve a cache that asks for one file at a time.
        for (int i = 0; i < c.serials; ++i) {
            player->answerLoads();
        }
        EXPECT_EQ(player->maxStreams, halcyon::NativeSounds::MAX_STREAMS_ALLOWED);
        EXPECT_EQ(player->loads.size(), static_cast<std::size_t>(c.serials));
        ASSERT_EQ(game->reports.size(), static_cast<std::size_t>(c.serials));
        EXPECT_EQ(game->reports[c.reportIndex], c.expected) << c.serials << " entries";
        EXPECT_TRUE(done);
    }
}

TEST_F(SoundPlayersTest, EveryFileIsAskedForAtOnceOnceEachAndAnsweredInTheListsOrder) {
    halcyon::NativeSoundCache cache("piano", *player);
    bool done = false;
    player->missing.insert("gone.mp3");
    // Five entries, so each is worth 20 percent. "a" and "c" share a file and "m" has none, which
    // leaves three files to load.
    cache.add({{"a", "x.mp3"}, {"b", "y.mp3"}, {"c", "x.mp3"}, {"m", "gone.mp3"}, {"d", "z.mp3"}},
              [&] { done = true; });
    // All asked before any answer: the player decodes them side by side.
    EXPECT_EQ(player->loads, (std::vector<std::string>{"x.mp3", "y.mp3", "z.mp3"}));
    EXPECT_TRUE(game->reports.empty());
    // Answers a single load, unlike answerLoads, so that progress can be looked at between
    // answers.
    auto answerOne = [&] {
        const int id = player->pendingLoads.front();
        player->pendingLoads.pop_front();
        player->listener(id);
    };
    answerOne(); // x: a; c must wait for b
    EXPECT_EQ(game->reports, std::vector<int>{20});
    answerOne(); // y: b, then c (x's sound) and the missing m
    EXPECT_EQ(game->reports, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_FALSE(done);
    answerOne(); // z: d, the last
    EXPECT_EQ(game->reports, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_TRUE(done);
    EXPECT_EQ(cache.cache.at("a"), cache.cache.at("c")) << "one sound for the file they share";
    EXPECT_NE(cache.cache.at("a"), cache.cache.at("b"));
    EXPECT_FALSE(cache.contains("m"));
    // Counts entries and not sounds: "c" is included although it shares a sound, and the missing
    // "m" is not. Emptying therefore unloads three sounds for four entries.
    EXPECT_EQ(cache.size, 4);
    cache.empty();
    EXPECT_EQ(player->unloads.size(), 3u) << "each sound unloaded once";
}

TEST_F(SoundPlayersTest, AnswersForAListGivenUpAreUnloadedNotFiled) {
    halcyon::NativeSoundCache cache("piano", *player);
    cache.add({{"a", "x.mp3"}, {"b", "y.mp3"}}, [] {});
    cache.add({{"c", "z.mp3"}}, [] {}); // a new song before the first answered
    player->answerLoads();
    // Sounds 100 and 101 belong to the replaced list. Their answers come late and they are
    // released at once, while 102 is filed under "c".
    EXPECT_EQ(player->unloads, (std::vector<int>{100, 101}));
    ASSERT_TRUE(cache.contains("c"));
    EXPECT_EQ(cache.cache.at("c"), 102);
    EXPECT_FALSE(cache.contains("a"));
}

TEST_F(SoundPlayersTest, ASkippedLastEntryFinishesAFifthOfASecondLater) {
    auto song = makeSong("l8 c d");
    // The file for d, two semitones above the 36 of c. As d is the last entry, no answer from the
    // player can finish the list.
    player->missing.insert("instruments/piano/l8-38.mp3");
    bool done = false;
    NativeAudioCache cache;
    cache.cacheSong(song, instrument("piano"), [&] { done = true; });
    player->answerLoads();
    // The skipped entry counts towards progress straight away, so 100 is reported before the
    // completion is called.
    EXPECT_EQ(game->reports, (std::vector<int>{50, 100}));
    EXPECT_FALSE(done); // not within the same step
    // 199 ms and then one more pin the delay to exactly 200 ms.
    advanceMs(199);
    EXPECT_FALSE(done);
    advanceMs(1);
    EXPECT_TRUE(done);
}

TEST_F(SoundPlayersTest, ASongWithNothingToPlayStillCompletes) {
    bool done = false;
    NativeAudioCache cache;
    cache.cacheSong(makeSong("l4 r r"), instrument("piano"), [&] { done = true; });
    EXPECT_TRUE(player->loads.empty());
    // With only rests there is no load to answer, so completion comes from the same 200 ms delay,
    // along with a single report of 100.
    advanceMs(200);
    EXPECT_TRUE(done);
    EXPECT_EQ(game->reports, std::vector<int>{100});
}

TEST_F(SoundPlayersTest, CachingASecondSongUnloadsTheFirstEvenForAnotherInstrument) {
    NativeAudioCache cache;
    cache.cacheSong(makeSong("l8 c d e"), instrument("piano"));
    player->answerLoads();
    const std::vector<int> firstIds = {100, 101, 102};
    cache.cacheSong(makeSong("l4 g"), instrument("harp"));
    player->answerLoads();
    // The first song sits in the piano's cache and the second in the harp's, yet loading the
    // second releases the first.
    EXPECT_EQ(player->unloads, firstIds);
    // The quarter note g asks for an l16 file here, so a sample's length need not match the
    // note's. 43 is seven semitones above the 36 of c.
    EXPECT_EQ(player->loads.back(), "instruments/harp/l16-43.mp3");
    EXPECT_EQ(halcyon::NativeSounds::getInstance().targetCache->id, "harp");
}

TEST_F(SoundPlayersTest, TheNinthNoteCutsTheOldestTrackedStream) {
    auto song = makeSong("l8 c");
    NativeAudioCache cache;
    cache.cacheSong(song, instrument("piano"));
    player->answerLoads();
    const Note& note = song->tracks.front()->notes.front();
    for (int i = 0; i < 8; ++i) {
        cache.playNote(note);
    }
    EXPECT_TRUE(player->stops.empty());
    cache.playNote(note);
    // Eight streams may sound together. The ninth note stops stream 1, the oldest, and takes its
    // place, so the tracked number stays at eight.
    EXPECT_EQ(player->stops, std::vector<int>{1});
    EXPECT_EQ(halcyon::NativeSounds::getInstance().activeStreams.size(), 8U);
}

TEST_F(SoundPlayersTest, BackVocalsAreNeverLoadedOrPlayedAndOtherTracksPlaySofter) {
    auto song = makeSong("l8 c", {"l8 e"}, "l8 g");
    NativeAudioCache cache;
    cache.cacheSong(song, instrument("piano"));
    player->answerLoads();
    EXPECT_EQ(player->loads,
              (std::vector<std::string>{"instruments/piano/l8-36.mp3", "instruments/piano/l8-40.mp3"}));
    for (const auto& track : song->tracks) {
        // A note of each track is offered, so a back vocal that sounded would show up as a third
        // play.
        cache.playNote(track->notes.front());
    }
    ASSERT_EQ(player->plays.size(), 2U);
    EXPECT_DOUBLE_EQ(player->plays[0].left, 1.0);
    EXPECT_DOUBLE_EQ(player->plays[1].left, 0.4); // the song's back-track volume
    EXPECT_DOUBLE_EQ(player->plays[1].right, 0.4);
}

TEST_F(SoundPlayersTest, WithSoundOffNotesAreSilentButSamplesStillLoad) {
    // This one switch silences notes and also disables the effect pool, as the last check shows;
    // loading does not depend on it.
    Store::getInstance().setAudioEnabled(false);
    auto song = makeSong("l8 c d");
    NativeAudioCache cache;
    cache.cacheSong(song, instrument("piano"));
    player->answerLoads();
    EXPECT_EQ(player->loads.size(), 2U);
    cache.playNote(song->tracks.front()->notes.front());
    EXPECT_TRUE(player->plays.empty());
    EXPECT_FALSE(halcyon::AudioPool::getInstance().enabled);
}

TEST_F(SoundPlayersTest, EffectPoolsGrowToTheLargestOverlap) {
    auto& pool = halcyon::AudioPool::getInstance();
    pool.playEffect(UISounds::PING);
    // The first playback has not ended, so the second cannot reuse its instance and the pool grows
    // to two.
    pool.playEffect(UISounds::PING);
    EXPECT_EQ(output->played.size(), 2U);
    EXPECT_EQ(pool.playingEffects.size(), 2U);
    output->endAll();
    EXPECT_EQ(pool.idleCount(UISounds::PING), 2U);
    EXPECT_TRUE(pool.playingEffects.empty());

    pool.cacheEffect(UISounds::PING, 4); // idle instances exist: none added
    EXPECT_EQ(pool.idleCount(UISounds::PING), 2U);
    pool.cacheEffect(UISounds::BONUS, 4);
    EXPECT_EQ(pool.idleCount(UISounds::BONUS), 4U);
    // All four preloads belong to BONUS: neither playing PING nor the request that added nothing
    // made one.
    EXPECT_EQ(output->preloads.size(), 4U);
}

TEST_F(SoundPlayersTest, ADisabledPoolNeitherPlaysNorCaches) {
    auto& pool = halcyon::AudioPool::getInstance();
    pool.enabled = false;
    pool.playEffect(UISounds::LOSE);
    pool.cacheEffect(UISounds::LOSE, 2);
    EXPECT_TRUE(output->played.empty());
    EXPECT_EQ(pool.idleCount(UISounds::LOSE), 0U);
    pool.enabled = true;
    // Effects refused while the pool was disabled are dropped and not queued, so exactly one
    // playback is recorded.
    pool.playEffect(UISounds::LOSE);
    EXPECT_EQ(output->played, std::vector<std::string>{UISounds::LOSE});
}

TEST_F(SoundPlayersTest, TheMenuMelodySkipsRestsWrapsAndHoldsStillWhileSoundIsOff) {
    UISongController melody(makeSong("l4 c r d"));
    // Three calls give c, then d with the rest passed over, then c again after wrapping.
    melody.playNote();
    melody.playNote();
    melody.playNote();
    EXPECT_EQ(output->played,
              (std::vector<std::string>{"instruments/piano/l4-36.mp3", "instruments/piano/l4-38.mp3",
                                        "instruments/piano/l4-36.mp3"}));
    Store::getInstance().setAudioEnabled(false);
    const auto position = melody.currentNote;
    melody.playNote();
    // A silent call does not advance the melody, so it can go on from the same note once sound is
    // back.
    EXPECT_EQ(melody.currentNote, position);
    EXPECT_EQ(output->played.size(), 3U);
}

TEST_F(SoundPlayersTest, AMelodyOfRestsPlaysNothingAndReturns) {
    UISongController rests(makeSong("l4 r r"));
    // Returning at all is part of the check: a search for the next note that skips rests and wraps
    // would never end here without a limit. The empty song covers having no notes to search.
    rests.playNote();
    UISongController empty(makeSong(""));
    empty.playNote();
    EXPECT_TRUE(output->played.empty());
}

} // namespace
} // namespace keyrush
