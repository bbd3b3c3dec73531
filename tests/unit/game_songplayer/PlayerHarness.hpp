/*
 * Builds the player's surroundings anew for each test and lets the test drive them by hand.
 * Nothing moves on its own: frames() advances the virtual clock and runs the frame loop, which
 * steps the timers, the stage and the tweens, while tap() feeds the input router. Sounds end in
 * two recorders, and sample loads stay open until answerLoads() reports them to the listener.
 * Singletons are shared by the whole process, so they are reset before and after each test, and
 * the objects are released in a fixed order.
 */
#pragma once

// The song player over a menu frame on a virtual clock: stage, game, animations, timers,
// a catalogue of test songs, a fresh saved progress in a temporary folder, and a note player
// that records what it is asked to play (loads answered when the test says so).
#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Singletons.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/songplayer/SongPlayerDialog.hpp"
#include "game/sound/Store.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace keyrush::testing {

// The low-latency player as the note caches see it.
class RecordingPlayer : public halcyon::LowLatencySoundPlayer {
public:
    void setMaxStreams(int /*count*/) override {}
    // Every path counts as present, so the tests need no sample files.
    bool fileExists(const std::string& /*path*/) const override { return true; }
    // Ids count up from 1 in the order of the loads; each waits in pending and the listener hears
    // nothing until answerLoads().
    void load(const std::string& path) override {
        loads.push_back(path);
        pending.push_back(nextSoundId++);
    }
    void setLoadListener(LoadListener l) override { listener = std::move(l); }
    // Keeps the sound and its start offset and drops the two volumes. Each call gets a new stream
    // id, even for the same sound.
    int play(int soundId, double /*left*/, double /*right*/, std::optional<double> start) override {
        plays.push_back({soundId, start});
        return nextStreamId++;
    }
    void stop(int /*streamId*/, std::optional<double> /*at*/) override {}
    void unload(int /*soundId*/) override {}

    // The id is taken off the queue before the listener runs, so loads that the listener itself
    // starts are appended and answered in the same call. Without a listener the ids stay queued.
    void answerLoads() {
        while (!pending.empty() && listener) {
            const int id = pending.front();
            pending.pop_front();
            listener(id);
        }
    }

    struct Play {
        int soundId;
        std::optional<double> startSeconds;
    };
    std::vector<std::string> loads;
    // Ids loaded but not yet answered, oldest first.
    std::deque<int> pending;
    std::vector<Play> plays;
    LoadListener listener;
    int nextSoundId = 1;
    int nextStreamId = 1;
};

class RecordingEffects : public halcyon::SoundEffects {
public:
    // Makes a string of its own from the view, so the record stays valid after the caller's text
    // is gone.
    void play(std::string_view path) override { played.emplace_back(path); }
    std::vector<std::string> played;
};

// Songs of the test catalogue, in display order. At tempo 104 and base length 8 a tick lasts
// 125 ms on the desktop (60000 / 104 / 4.6, cut to whole milliseconds).
inline const char* const LONG_SONG = "Long Song"; // 30 whole notes: 480 ticks, 01:00
inline const char* const SONG_A = "Song A";       // the short songs: 2 ticks each
inline const char* const SONG_B = "Song B";
inline const char* const SONG_C = "Song C";

class PlayerHarness : public ::testing::Test {
protected:
    // runtimeVersion "AND ..." makes the framework an Android one.
    void SetUp() override { setUpWith("Linux 6.1.0 x86_64", ""); }

    // A derived fixture can call this from its own SetUp to run under another system or runtime.
    // The steps build on each other: stage before game and input, catalogue before the instrument
    // caches, environment before the first use of the saved progress.
    void setUpWith(const std::string& os, const std::string& runtime) {
        // Drops what an earlier test left in the singletons before new objects are hooked into
        // them.
        resetAll();
        dir_ = std::filesystem::temp_directory_path() /
               ("keyrush-songplayer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        player = std::make_shared<RecordingPlayer>();
        halcyon::NativeSounds::setPlayer(player);
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        stage = std::make_shared<platform::Stage>();
        resize(768, 1024);
        tweens = std::make_shared<platform::TweenEngine>();
        timers = std::make_shared<platform::TimerScheduler>(clock);
        loop = std::make_unique<platform::FrameLoop>();
        // The lambdas hold their own shared pointers, so timers and stage live at least as long as
        // the loop.
        loop->add(platform::FramePhase::Completions, [t = timers](double) { t->step(); });
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        // A plain pointer that owns nothing, which is why TearDown releases the game before the
        // loop.
        context.frameLoop = loop.get();
        context.osDescription = os;
        context.runtimeVersion = runtime;
        game = std::make_shared<halcyon::Game>(std::move(context));
        effects = std::make_shared<RecordingEffects>();
        halcyon::Core::getInstance().setSoundEffects(effects);
        stage->addChild(game);
        input = std::make_unique<platform::InputRouter>(*stage);
        loadCatalogue();
        // One cache per instrument, so the catalogue must already be loaded here.
        for (const auto& instrument : AppData::getInstance().instruments) {
            halcyon::NativeSounds::getInstance().addCache(instrument.id);
        }
        // The store lies in the folder emptied above, so no progress carries over from another
        // run, and a constant in place of chance keeps the results repeatable.
        PersistentData::Environment environment;
        environment.storeFile = dir_ / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();
    }

    // Users go before what they use: the router before the stage, the singletons while the stage
    // and the loop still exist, then the game before the loop it points to. The folder is removed
    // last, after the singletons holding the saved progress were reset.
    void TearDown() override {
        input.reset();
        resetAll();
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
        halcyon::NativeSounds::setPlayer(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Singletons live in two places, the framework's registry and the game's own set, and both
    // have to be cleared.
    static void resetAll() {
        halcyon::SingletonRegistry::instance().resetAll();
        Singletons::resetAllForTests();
    }

    // The shipped settings with four songs of our own; the long song is the start song.
    static void loadCatalogue() {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        // The ordered variant keeps keys as inserted, so the songs stay in the order long, a, b,
        // c.
        auto document = nlohmann::ordered_json::parse(text.str());
        document["settings"]["startSong"] = LONG_SONG;
        document["settings"]["shouldGenerateSongsForEachInstrument"] = false;
        // Gives "o4 l1 c e c e ..." with 30 notes; at 16 ticks per whole note that makes the 480
        // ticks of the long song.
        std::string wholeNotes = "o4 l1";
        for (int i = 0; i < 30; ++i) {
            wholeNotes += i % 2 == 0 ? " c" : " e";
        }
        // The songs differ only in name, id, album and main track; the rest, such as the price of
        // 10 coins, is the same for the four.
        const auto song = [](const char* name, int id, int album, const std::string& main) {
            return nlohmann::ordered_json{
                {"name", name},
                {"artist", "Test"},
                {"id", id},
                {"tempo", 104},
                {"speedUpMultiplier", 1.05},
                {"baseLength", 8},
                {"octaveShift", 0},
                {"albumId", album},
                {"backTrackVolumeAdjust", 1},
                {"price", nlohmann::ordered_json::array({{{"currency", "coins"}, {"value", 10}}})},
                {"allowParallelTiles", false},
                {"mainTrack", main},
                {"otherTracks", nlohmann::ordered_json::array()}};
        };
        nlohmann::ordered_json songs;
        songs["long"] = song(LONG_SONG, 1, 1, wholeNotes);
        // A single eighth note, an eighth of a whole note's 16 ticks, hence 2 ticks.
        songs["a"] = song(SONG_A, 2, 2, "o4 l8 g");
        songs["b"] = song(SONG_B, 3, 3, "o4 l8 a");
        songs["c"] = song(SONG_C, 4, 1, "o4 l8 b");
        // Replaces the shipped songs altogether; the other settings stay as shipped.
        document["songs"] = songs;
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
    }

    // Stage, picture library and view port must agree on the size. The stage goes first, because
    // the display scale is read back from it.
    void resize(int w, int h) {
        stage->resize(w, h);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(w, h);
    }

    // The clock moves before the frame runs, so timers that fall due within this step fire in this
    // very frame.
    void frames(int n, double fps = 60.0) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / fps);
            loop->runFrame(1.0 / fps);
        }
    }
    // Rounds to the nearest whole frame: at 60 per second 0.3 s gives 18 frames and 0.01 s gives
    // 1.
    void seconds(double s, double fps = 60.0) { frames(static_cast<int>(std::lround(s * fps)), fps); }

    // Opens the player and lets its entry end (its samples then start loading).
    std::shared_ptr<SongPlayerDialog> openPlayer() {
        auto dialog = SongPlayerDialog::open();
        frames(20);
        return dialog;
    }
    // Answers the sample loads and runs the frame that delivers the last one.
    void loadSamples() {
        // An answer may lead to further loads, so it goes round until none are pending; the limit
        // of 50 ends the loop if they never run out.
        for (int i = 0; i < 50 && !player->pending.empty(); ++i) {
            player->answerLoads();
            frames(1);
        }
        // 15 frames are 0.25 s, enough to cover those 0.2 s.
        frames(15); // the cache finishes 0.2 s after a skipped last entry at most
    }

    // Presses and releases at the centre of the element's bounds, with no frame in between; x 100
    // and width 50 give 125. The frame afterwards lets the effects of the tap run.
    void tap(const std::shared_ptr<platform::DisplayObject>& element) {
        const auto bounds = element->boundsIn(nullptr);
        const platform::Point p{bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0};
        input->mouseDown(p);
        input->mouseUp(p);
        frames(1);
    }

    // The list is complete, not an addition: songs it does not name become locked, and an empty
    // list locks every song. Names must match exactly.
    static void setUnlocked(const std::vector<std::string>& names) {
        for (const auto& status : PersistentData::getInstance().getArrayfiedSongStatuses()) {
            status->unlocked = std::find(names.begin(), names.end(), status->songName) != names.end();
        }
    }
    static void select(const std::string& name) {
        auto& progress = PersistentData::getInstance();
        progress.setSelectedSongName(name);
    }
    static bool loadingShown() {
        return halcyon::StageUIController::getInstance().findComponentByClass<halcyon::LoadingDialog>() !=
               nullptr;
    }

    // Set in setUpWith and used by derived fixtures for their own files; emptied before the test
    // and removed after it.
    std::filesystem::path dir_;
    // Held by value and declared before the timers built on it, so it outlives them.
    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<halcyon::Game> game;
    std::unique_ptr<platform::InputRouter> input;
    std::shared_ptr<RecordingPlayer> player;
    std::shared_ptr<RecordingEffects> effects;
};

} // namespace keyrush::testing
