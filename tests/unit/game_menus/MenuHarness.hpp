/*
 * Builds a running menu around each test and offers helpers to drive it. SetUp joins stage, tweens
 * and timers in one frame loop, hands them to the game through a context, and then loads
 * configuration, progress and ad network. Tests change state, let time pass with frames, and use
 * open, tap and countComponents to act and look. The controllers are singletons shared by the
 * whole process, so they are reset both before and after a test.
 */
#pragma once

// A whole menu frame on a virtual clock: stage, game, animations, timers, the shipped
// configuration, a fresh saved progress in a temporary folder, a desktop ad network that
// can hold a video, and a recorded menu melody.
#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Singletons.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace keyrush::testing {

// Two menu screens with the tab bar, standing in for the home and song list screens, and a
// bonus screen; registered under those screens' names so their tabs show.
class FirstMenuScreen : public UIBaseScreen {
public:
    // addBottomBar has to come first, because the next line already uses bottomBar.
    FirstMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->homeButton);
    }
};
class SecondMenuScreen : public UIBaseScreen {
public:
    SecondMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->musicButton);
    }
};
class BonusMenuScreen : public UIBaseScreen {
public:
    BonusMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->bonusButton);
    }
};
// What a game looks like to the menus: a screen that is not a menu screen.
class GameScreen : public halcyon::Screen {};

// A desktop network whose video can be made ready or taken away.
class VideoNetwork : public halcyon::AdNetworkAdapter {
public:
    VideoNetwork()
        : AdNetworkAdapter("Test") {}
    // Counts the request and reports no outcome, so a test that taps a video button sees only that
    // a video was asked for.
    void showRewardedVideo() override { ++shown; }
    int shown = 0;
};

class MenuHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // Singletons outlive a test, so whatever an earlier one left is dropped before anything
        // new is built.
        resetAll();
        // Process id and test name keep the folders of parallel runs apart. Removing the folder
        // first makes sure that no old save is read.
        dir_ = std::filesystem::temp_directory_path() /
               ("keyrush-menus-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        stage = std::make_shared<platform::Stage>();
        resize(768, 1024);
        tweens = std::make_shared<platform::TweenEngine>();
        timers = std::make_shared<platform::TimerScheduler>(clock);
        loop = std::make_unique<platform::FrameLoop>();
        // The callbacks capture their own shared pointers, so the loop keeps timers and stage
        // alive for as long as it holds them.
        loop->add(platform::FramePhase::Completions, [t = timers](double) { t->step(); });
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        // This is a plain pointer without ownership, so the loop must outlive the game. TearDown
        // therefore resets the game first.
        context.frameLoop = loop.get();
        context.osDescription = "Linux 6.1.0 x86_64";
        game = std::make_shared<halcyon::Game>(std::move(context));
        halcyon::Core::getInstance().setLogSink([this](const std::string& line) { log += line + "\n"; });
        stage->addChild(game);
        input = std::make_unique<platform::InputRouter>(*stage);

        loadConfiguration();
        // The environment has to be in place before the first getInstance below, so that the
        // progress starts on the temporary store. The fixed 0.5 makes random choices the same in
        // every run.
        PersistentData::Environment environment;
        environment.storeFile = dir_ / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();

        network = std::make_shared<VideoNetwork>();
        halcyon::AdManager::getInstance().addNetwork(network);
        MenuBarLinks::getInstance().playMenuNote = [this] {
            ++melodyNotes;
        };
    }

    void TearDown() override {
        // The router was built on a reference to the stage, so it goes first and the stage last.
        // The singletons are reset while the objects they may still refer to exist.
        input.reset();
        resetAll();
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
        std::filesystem::remove_all(dir_);
    }

    static void resetAll() {
        halcyon::SingletonRegistry::instance().resetAll();
        Singletons::resetAllForTests();
    }

    // The shipped configuration, with changes made to its settings first.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto document = nlohmann::ordered_json::parse(text.str());
        // The change works on the parsed document before it is loaded, so a test can alter
        // settings while the file on disk stays as it is.
        change(document["settings"]);
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
    }

    void resize(int w, int h) {
        stage->resize(w, h);
        // The scale is read back from the stage, so the stage has to be resized before this line.
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(w, h);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the loop runs, so a timer that falls due at the new time is
            // seen in this same frame. Sixty frames make one second.
            clock.advance(1.0 / 60.0);
            loop->runFrame(1.0 / 60.0);
        }
    }

    template <class T> std::shared_ptr<T> open() {
        halcyon::NavigationController::getInstance().switchScreen<T>();
        frames(30); // bars and dialogs finish their entries
        // Gives null when the current screen is not a T, for example when the switch did not
        // happen.
        return std::dynamic_pointer_cast<T>(halcyon::NavigationController::getInstance().currentScreen());
    }

    // What opening a game does to the menus, in the application object's order.
    void openGame() {
        halcyon::StageUIController::getInstance().removeBackground();
        UIBaseScreen::removeMenuBars();
        halcyon::EventManager::getInstance().removeAllEventListeners();
        halcyon::Animations::stopAll();
        halcyon::NavigationController::getInstance().switchScreen<GameScreen>();
        frames(2);
    }

    // A tap at the centre of an element, in stage units.
    void tap(const std::shared_ptr<platform::DisplayObject>& element) {
        const auto bounds = element->boundsIn(nullptr);
        tapAt({bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0});
    }
    void tapAt(platform::Point p) {
        // Press and release arrive with no frame between them. A test that wants to see the
        // pressed look has to send the two events itself.
        input->mouseDown(p);
        input->mouseUp(p);
        frames(1);
    }

    template <class T> [[nodiscard]] static std::size_t countComponents() {
        std::size_t n = 0;
        for (const auto& c : halcyon::StageUIController::getInstance().components()) {
            // The cast also matches classes derived from T, so those are counted too.
            n += std::dynamic_pointer_cast<T>(c) ? 1U : 0U;
        }
        return n;
    }

    // Needs the network that SetUp creates, so it cannot be called before that.
    void setVideoReady(bool ready) { network->hasRewardedVideo = ready; }
    static PersistentData& progress() { return PersistentData::getInstance(); }

    std::filesystem::path dir_;
    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<halcyon::Game> game;
    std::unique_ptr<platform::InputRouter> input;
    std::shared_ptr<VideoNetwork> network;
    // Starts at zero with each test's own fixture and only grows. A test that opens screens first
    // should compare with an earlier reading.
    int melodyNotes = 0;
    std::string log;
};

} // namespace keyrush::testing
