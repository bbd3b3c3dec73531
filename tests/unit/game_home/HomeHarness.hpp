/*
 * Builds a complete home screen around one virtual clock for each test and takes it down again.
 * SetUp wires stage, tweens, timers and frame loop into the application object, then loads the
 * configuration and a new saved progress. Tests then act through pointer input and frames(), which
 * advances the clock and runs the loop, so timers, tweens and the trusted date move together. What
 * the screen does outward ends up in counters, a list of sounds and a log string. The singletons
 * are shared by the whole process, which is why they are reset both before and after a test.
 */
#pragma once

// The home screen on a virtual clock: the menu frame of the menus' harness with an application
// object that routes the trusted date's hooks to the home screen as the game's does, a held
// trusted date run on that clock, recorded sounds, melody notes and log lines.
#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Singletons.hpp"
#include "game/home/HomeScreen.hpp"
#include "game/home/HomeScreenListItem.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace keyrush::testing {

// Plays nothing and keeps each path in the order it came. Tests compare counts before and after an
// action, since earlier visits in the same test leave their sounds in the list.
class RecordedSounds : public halcyon::SoundEffects {
public:
    void play(std::string_view path) override { played.emplace_back(path); }
    [[nodiscard]] int count(std::string_view path) const {
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(path)));
    }
    std::vector<std::string> played;
};

// The application object as the home screen meets it.
class HomeGame : public halcyon::Game, public HomeEnvironment {
public:
    using Game::Game;
    // The date can arrive while another screen is open, so the call is passed on only if the
    // current one is a HomeScreen. Row 0 is the daily reward.
    void onServerDateGot() override {
        if (auto home = currentScreenAs<HomeScreen>()) {
            home->items[0]->onDateGot();
        }
    }
    void onServerDateError() override {
        if (auto home = currentScreenAs<HomeScreen>()) {
            home->items[0]->onDateError();
        }
    }
    void onGameOpen() override { ++gamesOpened; }
    void openSongPlayer() override { ++songPlayersOpened; }
    int gamesOpened = 0;
    int songPlayersOpened = 0;
};

// The note player: every load is answered when the test says so.
class LoadingPlayer : public halcyon::LowLatencySoundPlayer {
public:
    void setMaxStreams(int) override {}
    // Every file counts as present, so no sound has to exist on disk.
    bool fileExists(const std::string&) const override { return true; }
    // Only queues an id. Nothing is reported as loaded until answerLoads() runs, which lets a test
    // look at the state in between.
    void load(const std::string&) override { pending.push_back(nextSoundId++); }
    void setLoadListener(LoadListener l) override { listener = std::move(l); }
    int play(int, double, double, std::optional<double>) override { return 1; }
    void stop(int, std::optional<double>) override {}
    void unload(int) override {}
    void answerLoads() {
        // Each id leaves the queue before the listener hears of it, so a load started from inside
        // the listener joins the end and is answered in the same call. Without a listener the ids
        // stay queued.
        while (!pending.empty() && listener) {
            const int id = pending.front();
            pending.pop_front();
            listener(id);
        }
    }
    std::deque<int> pending;
    LoadListener listener;
    int nextSoundId = 1;
};

// Lets a test decide whether a video is at hand by setting hasRewardedVideo, and counts the videos
// asked for instead of showing them.
class VideoNetwork : public halcyon::AdNetworkAdapter {
public:
    VideoNetwork()
        : AdNetworkAdapter("Test") {}
    void showRewardedVideo() override { ++shown; }
    int shown = 0;
};

class HomeHarness : public ::testing::Test {
protected:
    // In milliseconds, like the trusted date: 24 * 60 * 60 * 1000.
    static constexpr std::int64_t kDay = 86400000;
    static constexpr std::int64_t kHour = 3600000;

    void SetUp() override {
        // Must come first: everything below fills singletons that a previous test may have used.
        resetAll();
        // A plain static that is put back by hand here. Left true, the first visit would neither
        // fade in nor play its sound.
        HomeScreen::didSet = false;
        halcyon::NativeSounds::setPlayer(player);
        // Process id and test name together keep tests that run at the same time from sharing one
        // store file.
        dir_ = std::filesystem::temp_directory_path() /
               ("keyrush-home-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        stage = std::make_shared<platform::Stage>();
        // Needs the stage made just above, and gives the view its size before anything is laid
        // out.
        resize(768, 1024);
        tweens = std::make_shared<platform::TweenEngine>();
        timers = std::make_shared<platform::TimerScheduler>(clock);
        loop = std::make_unique<platform::FrameLoop>();
        // The callbacks hold their own shared pointers, so timers and stage live at least as long
        // as the loop that calls them.
        loop->add(platform::FramePhase::Completions, [t = timers](double) { t->step(); });
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        context.frameLoop = loop.get();
        context.osDescription = "Linux 6.1.0 x86_64";
        // The context is moved in, so nothing may read it after this line. The Core calls below
        // rely on it being in place.
        game = std::make_shared<HomeGame>(std::move(context));
        auto& core = halcyon::Core::getInstance();
        core.setDebugLevel(halcyon::Core::DEBUG_LEVEL_LOG_ONLY);
        core.setLogSink([this](const std::string& line) { log += line + "\n"; });
        core.setSoundEffects(sounds);
        stage->addChild(game);
        input = std::make_unique<platform::InputRouter>(*stage);

        loadConfiguration();
        network = std::make_shared<VideoNetwork>();
        halcyon::AdManager::getInstance().addNetwork(network);
        MenuBarLinks::getInstance().playMenuNote = [this] {
            ++melodyNotes;
        };
        // No HTTP: the trusted date is held and runs on the clock; without one a fetch fails.
        halcyon::ServerDate::getInstance().setMonotonicClock([this] { return clock.nowSeconds() * 1000.0; });
    }

    void TearDown() override {
        // The router was built on a reference to the stage, so it goes before the stage does.
        input.reset();
        resetAll();
        halcyon::NativeSounds::setPlayer(nullptr);
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
        std::filesystem::remove_all(dir_);
    }

    // There are two sets of singletons, the framework's and the game's, and both have to be
    // cleared.
    static void resetAll() {
        halcyon::SingletonRegistry::instance().resetAll();
        Singletons::resetAllForTests();
    }

    // The shipped configuration with a song player item and changes to its settings; then a
    // fresh saved progress.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto document = nlohmann::ordered_json::parse(text.str());
        // Added in memory only, at a price of three videos, so the song player row has an item to
        // show.
        document["settings"]["items"].push_back({{"id", "songPlayer"},
                                                 {"name", "Song Player"},
                                                 {"price", {{"currency", "video"}, {"value", 3}}}});
        // Runs after the item is added, so a test can change that item's price as well.
        change(document["settings"]);
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
        // A second call within a test replaces the configuration but keeps the progress. Tests
        // that loop over cases must therefore set the progress values they depend on.
        if (PersistentData::exists()) {
            return;
        }
        // The environment has to be set before the first getInstance(), which creates the progress
        // from it. The fixed 0.5 makes random choices repeat.
        PersistentData::Environment environment;
        environment.storeFile = dir_ / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();
    }

    void resize(int w, int h) {
        // The stage goes first, because the picture scale is read back from it. The ViewPort is
        // told separately and would otherwise keep the old shape.
        stage->resize(w, h);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(w, h);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so timers stepped within the frame already see the new time.
            // Sixty calls make one second.
            clock.advance(1.0 / 60.0);
            loop->runFrame(1.0 / 60.0);
        }
    }

    // The trusted date is `ms` (milliseconds since 1970, UTC) from now on the clock.
    void holdDate(std::int64_t ms) {
        auto& date = halcyon::ServerDate::getInstance();
        date.date = halcyon::ServerDate::Date(std::chrono::milliseconds(ms));
        // Ties the date to the present clock reading. Half a second of frames later the trusted
        // date stands at ms + 500.
        date.fetchTime = clock.nowSeconds() * 1000.0;
    }

    std::shared_ptr<HomeScreen> openHome() {
        halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
        // Half a second passes here, on the trusted date too. Tests that need the first frame
        // switch screens themselves.
        frames(30); // bars and the first-visit fade finish
        return std::dynamic_pointer_cast<HomeScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
    }

    // Pointer input in design units, a frame after each step.
    void press(platform::Point p) {
        // The frame that follows lets the screen act on the input before the next step.
        input->mouseDown(p);
        frames(1);
    }
    void moveTo(platform::Point p) {
        input->mouseMove(p);
        frames(1);
    }
    void release(platform::Point p) {
        input->mouseUp(p);
        frames(1);
    }
    static platform::Point centreOf(const std::shared_ptr<platform::DisplayObject>& element) {
        const auto b = element->boundsIn(nullptr);
        return {b.x + b.width / 2.0, b.y + b.height / 2.0};
    }
    void tap(const std::shared_ptr<platform::DisplayObject>& element) {
        const auto p = centreOf(element);
        // Down and up fall within one frame at one point, so no drag can come of it. The tap goes
        // through the router, so a button that takes no input ignores it as it would in play.
        input->mouseDown(p);
        input->mouseUp(p);
        frames(1);
    }

    // Gives null when no such component is open, which tests use to show that a dialog is absent.
    template <class T> [[nodiscard]] static std::shared_ptr<T> component() {
        return halcyon::StageUIController::getInstance().findComponentByClass<T>();
    }
    static PersistentData& progress() { return PersistentData::getInstance(); }

    // 2026-12-24 10:00:30 UTC.
    static constexpr std::int64_t kTenOhOhThirty = 1798106430000LL;

    std::filesystem::path dir_;
    // Declared ahead of the objects that read it, so it is destroyed after them.
    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<HomeGame> game;
    std::unique_ptr<platform::InputRouter> input;
    std::shared_ptr<VideoNetwork> network;
    std::shared_ptr<LoadingPlayer> player = std::make_shared<LoadingPlayer>();
    std::shared_ptr<RecordedSounds> sounds = std::make_shared<RecordedSounds>();
    int melodyNotes = 0;
    // Lines are joined with newlines and searched as text. Clear it before the action under test,
    // or an older line may match.
    std::string log;
};

} // namespace keyrush::testing
