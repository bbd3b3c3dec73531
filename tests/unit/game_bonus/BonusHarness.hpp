/*
 * Builds a complete launch of the game for each test and drives it by hand. start creates the
 * stage, loop, game, input and configuration in order of dependence, and stop takes them down
 * again. Time moves only through frames, which advances the clock and then runs the loop, so
 * nothing happens between calls. Tests feed in wheel draws, dates, video readiness and taps, and
 * read back payments, sounds and counters. The record folder, the clock, the sounds and the note
 * count outlive a restart, whereas singletons and display objects do not.
 */
#pragma once

// The wheel screen on a virtual clock: the menu frame with an application object that routes the
// trusted date's hooks to the wheel screen as the game's does and draws the wheel from a script,
// a held trusted date run on that clock, recorded sounds, a desktop-like video network.
#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/bonus/BonusScreen.hpp"
#include "game/config/Singletons.hpp"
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

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace keyrush::testing {

// Paths are kept in the order they were played, and count matches a path exactly. The list is not
// cleared by a restart, so a test that restarts should compare against an earlier count.
class BonusSounds : public halcyon::SoundEffects {
public:
    void play(std::string_view path) override { played.emplace_back(path); }
    [[nodiscard]] int count(std::string_view path) const {
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(path)));
    }
    std::vector<std::string> played;
};

// The application object as the wheel screen meets it.
class WheelGame : public halcyon::Game, public BonusEnvironment {
public:
    using Game::Game;
    // Does nothing when another screen is showing, so a date that arrives after the player has
    // left the wheel is ignored.
    void onServerDateGot() override {
        if (auto wheel = currentScreenAs<BonusScreen>()) {
            wheel->onDateGot();
        }
    }
    void onServerDateError() override {
        if (auto wheel = currentScreenAs<BonusScreen>()) {
            wheel->onDateError();
        }
    }
    // Takes the scripted draws in order and gives 0.0 once they run out. With draws of 0.25 and
    // 0.9, the third spin gets 0.0. Tests must queue as many values as the spins they care about.
    double nextWheelDraw() override {
        if (draws.empty()) {
            return 0.0;
        }
        const double r = draws.front();
        draws.pop_front();
        return r;
    }
    // Copies the kind and value instead of keeping the option, so the record stays valid when the
    // configuration is reloaded.
    void onWheelPaid(int index, const WheelOption& option, const std::string& message) override {
        paid.push_back({index, option.kind, option.value, message});
    }
    struct Paid {
        int index;
        WheelOption::Kind kind;
        int value;
        std::string message;
    };
    std::deque<double> draws;
    std::vector<Paid> paid;
};

// Only counts the request to show a video. It reports no end of the video, so a test that needs
// the reward must trigger that itself.
class VideoReadyNetwork : public halcyon::AdNetworkAdapter {
public:
    VideoReadyNetwork()
        : AdNetworkAdapter("Test") {}
    void showRewardedVideo() override { ++shown; }
    int shown = 0;
};

class BonusHarness : public ::testing::Test {
protected:
    // In milliseconds, the unit holdDate takes: kNow + 2 * kHour is 1798113630000, two hours
    // later.
    static constexpr std::int64_t kHour = 3600000;
    // 2026-12-24 10:00:30 UTC.
    static constexpr std::int64_t kNow = 1798106430000LL;

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("keyrush-bonus-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        start();
    }

    // A new launch of the program on the same saved record.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void restart(Change change = [](nlohmann::ordered_json&) {}) {
        // dir_ and clock are left alone, so the new launch finds the saved record and time goes on
        // from where it was. The change applies to the configuration only, not to the saved
        // progress.
        stop();
        start(change);
    }

    template <class Change = void (*)(nlohmann::ordered_json&)>
    void start(Change change = [](nlohmann::ordered_json&) {}) {
        // Has to come first: the picture library, viewport, ad manager and server date set up
        // below are singletons, and a later reset would discard their settings.
        resetAll();
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        stage = std::make_shared<platform::Stage>();
        resize(768, 1024);
        tweens = std::make_shared<platform::TweenEngine>();
        timers = std::make_shared<platform::TimerScheduler>(clock);
        loop = std::make_unique<platform::FrameLoop>();
        // The lambdas hold shared pointers of their own, so the timers and the stage live at least
        // until the loop is dropped.
        loop->add(platform::FramePhase::Completions, [t = timers](double) { t->step(); });
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        // A bare pointer, so the loop must outlive the game; stop therefore releases the game
        // first.
        context.frameLoop = loop.get();
        context.osDescription = "Linux 6.1.0 x86_64";
        game = std::make_shared<WheelGame>(std::move(context));
        auto& core = halcyon::Core::getInstance();
        core.setSoundEffects(sounds);
        stage->addChild(game);
        input = std::make_unique<platform::InputRouter>(*stage);
        loadConfiguration(change);
        network = std::make_shared<VideoReadyNetwork>();
        halcyon::AdManager::getInstance().addNetwork(network);
        MenuBarLinks::getInstance().playMenuNote = [this] {
            ++melodyNotes;
        };
        // Seconds times 1000, the same source and unit as fetchTime in holdDate. The time elapsed
        // since the date was fetched is the difference of the two, so they must not diverge.
        halcyon::ServerDate::getInstance().setMonotonicClock([this] { return clock.nowSeconds() * 1000.0; });
    }

    void TearDown() override {
        // The launch ends before the folder is deleted, because the progress store has its file in
        // there.
        stop();
        std::filesystem::remove_all(dir_);
    }

    void stop() {
        // The router was built on a reference to the stage, so it goes first and the stage last.
        input.reset();
        resetAll();
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
    }

    // The framework and the game keep separate sets of singletons, and both must be cleared for a
    // fresh launch.
    static void resetAll() {
        halcyon::SingletonRegistry::instance().resetAll();
        Singletons::resetAllForTests();
    }

    // The shipped configuration with changes to its document; then the saved progress.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto document = nlohmann::ordered_json::parse(text.str());
        // Edits the parsed document before it is loaded, so a test states only what differs from
        // the shipped file and the result still passes the normal load checks.
        change(document);
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
        // Within a running launch, a further call replaces the configuration and leaves the open
        // progress untouched. Otherwise the store's path is set before the first getInstance, so
        // that it opens the test's file.
        if (PersistentData::exists()) {
            return;
        }
        PersistentData::Environment environment;
        environment.storeFile = dir_ / "AppData.db";
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();
    }

    void resize(int w, int h) {
        // The stage goes first, since the display scale passed to the picture library is read from
        // it.
        stage->resize(w, h);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(w, h);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the loop runs, so a timer that falls due in this frame fires
            // in it and not one frame later.
            clock.advance(1.0 / 60.0);
            loop->runFrame(1.0 / 60.0);
        }
    }
    // Rounds to whole frames: 0.5 gives 30 and 0.01 gives 1, but 0.005 gives none at all.
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }

    // The trusted date is `ms` (milliseconds since 1970, UTC) from now on the clock.
    void holdDate(std::int64_t ms) {
        // Sets the fields directly and does not call onServerDateGot, so a wheel that is already
        // open is not told about the new date.
        auto& date = halcyon::ServerDate::getInstance();
        date.date = halcyon::ServerDate::Date(std::chrono::milliseconds(ms));
        date.fetchTime = clock.nowSeconds() * 1000.0;
    }

    std::shared_ptr<BonusScreen> openWheel() {
        halcyon::NavigationController::getInstance().switchScreen<BonusScreen>();
        // Half a second for the change of screen to run. The cast below gives null if the wheel is
        // not the current screen by then.
        frames(30);
        return std::dynamic_pointer_cast<BonusScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
    }

    void tap(const std::shared_ptr<platform::DisplayObject>& element) {
        // Aims at the middle of the bounds in stage coordinates: x 100 and width 50 give 125. The
        // press is routed by position, not handed to the element, so one that is covered or off
        // the stage may not receive it.
        const auto b = element->boundsIn(nullptr);
        const platform::Point p{b.x + b.width / 2.0, b.y + b.height / 2.0};
        input->mouseDown(p);
        input->mouseUp(p);
        frames(1);
    }

    // Each start makes a new network, so this must be called again after a restart.
    void setVideoReady(bool ready) { network->hasRewardedVideo = ready; }
    static PersistentData& progress() { return PersistentData::getInstance(); }

    std::filesystem::path dir_;
    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<WheelGame> game;
    std::unique_ptr<platform::InputRouter> input;
    std::shared_ptr<VideoReadyNetwork> network;
    std::shared_ptr<BonusSounds> sounds = std::make_shared<BonusSounds>();
    int melodyNotes = 0;
};

} // namespace keyrush::testing
