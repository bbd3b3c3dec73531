#pragma once

// One application frame on a virtual clock, for the tests of screens and dialogs: the stage,
// value animations, timers and the frame loop in their frame order, an application object of
// the test's class over them, pointer input, the shipped configuration (changed as a test
// needs), a fresh saved progress in a folder of the test's own, and recorders for the sounds,
// notes, videos and menu melody a test listens to. Every singleton is dropped before and after.
#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/SoundEffects.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/templates/Game.hpp"
#include "game/appdata/AppData.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/core/SingletonRegistry.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"
#include "tests/support/GameFrame.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace keyrush::testing {

// Interface sounds, written down instead of played.
class EffectRecorder : public halcyon::SoundEffects {
public:
    void play(std::string_view path) override { played.emplace_back(path); }
    [[nodiscard]] int count(std::string_view path) const {
        return static_cast<int>(std::count(played.begin(), played.end(), path));
    }
    std::vector<std::string> played;
};

// The low-latency player as the note caches see it: loads and plays written down, every load
// answered when the test says so.
class NoteRecorder : public halcyon::LowLatencySoundPlayer {
public:
    void setMaxStreams(int /*count*/) override {}
    bool fileExists(const std::string& /*path*/) const override { return true; }
    void load(const std::string& path) override {
        loads.push_back(path);
        pending.push_back(nextSoundId++);
    }
    void setLoadListener(LoadListener l) override { listener = std::move(l); }
    int play(int soundId, double /*left*/, double /*right*/, std::optional<double> start) override {
        plays.push_back({soundId, start});
        return nextStreamId++;
    }
    void stop(int /*streamId*/, std::optional<double> /*at*/) override {}
    void unload(int /*soundId*/) override {}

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
    std::deque<int> pending;
    std::vector<Play> plays;
    LoadListener listener;
    int nextSoundId = 1;
    int nextStreamId = 1;
};

// A desktop ad network whose rewarded video can be made ready or taken away.
class VideoRecorder : public halcyon::AdNetworkAdapter {
public:
    VideoRecorder()
        : AdNetworkAdapter("Test") {}
    void showRewardedVideo() override { ++shown; }
    int shown = 0;
};

template <class GameClass = halcyon::Game>
class GameHarness : public ::testing::Test, protected GameFrame<GameClass> {
protected:
    using Frame = GameFrame<GameClass>;
    using Frame::clock;
    using Frame::game;
    using Frame::loop;
    using Frame::resetSingletons;
    using Frame::stage;
    using Frame::timers;
    using Frame::tweens;
    static constexpr const char* DESKTOP_OS = FrameOptions::DESKTOP_OS;

    // The test's own folder for its saved progress, emptied: `prefix` + process + test name.
    void makeFolder(const std::string& prefix) {
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }

    // A launch of the program: fresh singletons, a 768 x 1024 stage and the application object.
    // runtimeVersion "AND ..." makes the framework an Android one.
    void startFrame(const std::string& os = DESKTOP_OS, const std::string& runtime = "") {
        FrameOptions options;
        options.osDescription = os;
        options.runtimeVersion = runtime;
        startFrame(options);
    }
    // A launch that differs from the desktop one as the options say; `arguments` follow the
    // context into the application object's constructor.
    template <class... Arguments> void startFrame(const FrameOptions& options, Arguments&&... arguments) {
        Frame::startFrame(options, std::forward<Arguments>(arguments)...);
        halcyon::Core::getInstance().setLogSink([this](const std::string& line) { log += line + "\n"; });
        input = std::make_unique<platform::InputRouter>(*stage);
    }

    // The end of that launch; the saved progress stays in the folder.
    void stopFrame() {
        input.reset();
        Frame::stopFrame();
        halcyon::NativeSounds::setPlayer(nullptr);
    }

    void TearDown() override {
        stopFrame();
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // The recorders, for the tests that listen to them.
    void recordSounds() { halcyon::Core::getInstance().setSoundEffects(sounds); }
    void recordNotes() { halcyon::NativeSounds::setPlayer(notePlayer); }
    void addVideoNetwork() {
        network = std::make_shared<VideoRecorder>();
        halcyon::AdManager::getInstance().addNetwork(network);
    }
    void countMelodyNotes() {
        MenuBarLinks::getInstance().playMenuNote = [this] {
            ++melodyNotes;
        };
    }
    // No HTTP: the trusted date is held (holdDate) and runs on the clock; without one a fetch fails.
    void runDateOnClock() {
        halcyon::ServerDate::getInstance().setMonotonicClock([this] { return clock.nowSeconds() * 1000.0; });
    }

    [[nodiscard]] static nlohmann::ordered_json shippedDocument() {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::ordered_json::parse(text.str());
    }
    static void loadDocument(const nlohmann::ordered_json& document) {
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
    }
    // The saved progress in the test's folder, unless one is open already; random01 answers
    // the progress's draws (none: its own).
    void openProgress(std::function<double()> random01 = {}) {
        if (PersistentData::exists()) {
            return;
        }
        PersistentData::Environment environment;
        environment.storeFile = dir_ / "AppData.db";
        if (random01) {
            environment.random01 = std::move(random01);
        }
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();
    }
    static PersistentData& progress() { return PersistentData::getInstance(); }

    void resize(int w, int h) {
        stage->resize(w, h);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(w, h);
    }

    void frames(int n, double fps = 60.0) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / fps);
            loop->runFrame(1.0 / fps);
        }
    }
    void seconds(double s, double fps = 60.0) { frames(static_cast<int>(std::lround(s * fps)), fps); }

    // The trusted date is `ms` (milliseconds since 1970, UTC) from now on the clock.
    void holdDate(std::int64_t ms) {
        auto& date = halcyon::ServerDate::getInstance();
        date.date = halcyon::ServerDate::Date(std::chrono::milliseconds(ms));
        date.fetchTime = clock.nowSeconds() * 1000.0;
    }

    // Pointer input in stage units, a frame after each step.
    void press(platform::Point p) {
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
    void tapAt(platform::Point p) {
        input->mouseDown(p);
        input->mouseUp(p);
        frames(1);
    }
    static platform::Point centreOf(const std::shared_ptr<platform::DisplayObject>& element) {
        const auto b = element->boundsIn(nullptr);
        return {b.x + b.width / 2.0, b.y + b.height / 2.0};
    }
    void tap(const std::shared_ptr<platform::DisplayObject>& element) { tapAt(centreOf(element)); }

    void setVideoReady(bool ready) { network->hasRewardedVideo = ready; }

    template <class T> [[nodiscard]] static std::shared_ptr<T> component() {
        return halcyon::StageUIController::getInstance().findComponentByClass<T>();
    }
    template <class T> [[nodiscard]] static std::size_t countComponents() {
        std::size_t n = 0;
        for (const auto& c : halcyon::StageUIController::getInstance().components()) {
            n += std::dynamic_pointer_cast<T>(c) ? 1U : 0U;
        }
        return n;
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::InputRouter> input;
    std::shared_ptr<VideoRecorder> network;
    std::shared_ptr<EffectRecorder> sounds = std::make_shared<EffectRecorder>();
    std::shared_ptr<NoteRecorder> notePlayer = std::make_shared<NoteRecorder>();
    int melodyNotes = 0;
    std::string log;
};

} // namespace keyrush::testing
