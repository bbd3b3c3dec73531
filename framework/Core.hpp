#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/natives/SoundEffects.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace platform {
class FrameLoop;
class HttpClient;
class Stage;
class TweenEngine;
class TimerScheduler;
} // namespace platform

namespace halcyon {

class Game;

// What the runner hands the framework at start-up: the loop, the device and the
// platform switches that start-up sets.
struct CoreContext {
    // The display root, the value animations and the timers of the run. Core makes its
    // own animation engine when none is given (tests); the timers are optional.
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    platform::FrameLoop* frameLoop = nullptr;
    // The run's HTTP client (stepped by the runner, and waited for by headless runs); the
    // services that talk to servers send through it. None in tests that make their own.
    platform::HttpClient* http = nullptr;
    std::string osDescription;
    std::string runtimeVersion;
    int screenWidth = 0;  // device pixels
    int screenHeight = 0; // device pixels
    // Frames per second of the run's loop; per-frame distances are scaled to keep their speed.
    int frameRate = 60;
    // Key presses for the debug shortcuts; by default the stage's key events.
    std::function<void(const EventCallback&)> subscribeKeyDown;
    // The application's activated / deactivated events; by default the stage's.
    std::function<void(const EventCallback&)> subscribeActivate;
    std::function<void(const EventCallback&)> subscribeDeactivate;
    // Start-up switches of the platform; each may be left empty.
    std::function<void()> alignStageToBottom;
    std::function<void()> useTouchPoints;
    std::function<void()> keepAwake;
    std::function<void()> fetchServerDate;
    std::function<void()> initNativeExtensions;
    // Saves a snapshot of the display root (debug key P).
    std::function<void()> saveSnapshot;
};

class Core : public Object, public Singleton<Core> {
public:
    static constexpr const char* PLATFORM_DESKTOP = "platformDesktop";
    static constexpr const char* PLATFORM_IOS = "platformIOS";
    static constexpr const char* PLATFORM_ANDROID = "platformAndroid";
    static constexpr int DEBUG_LEVEL_NONE = 0;
    static constexpr int DEBUG_LEVEL_LOG_ONLY = 1;
    static constexpr int DEBUG_LEVEL_LOG_AND_SHORTCUTS = 2;
    static constexpr int KEY_E = 'E';
    static constexpr int KEY_P = 'P';

    Core();
    // Lets the stage (and so the game on it) go first, while the Core it reaches back into is whole.
    ~Core() override;

    // Runs once, from the Game constructor.
    void init(Game& game, CoreContext context);

    static std::string detectPlatform(std::string_view osDescription, std::string_view runtimeVersion);
    [[nodiscard]] const std::string& getPlatform() const { return platform_; }

    void setFrameRate(int value);
    int fps = 60;
    double fpsRelative = 1.0;

    [[nodiscard]] int debugLevel() const { return debugLevel_; }
    void setDebugLevel(int level);

    template <class T> void log(const T& source, std::string_view message) {
        logFromClass(std::type_index(typeid(source)), message);
    }
    void logFromClass(std::type_index sourceClass, std::string_view message);
    // Where log lines go (stdout unless replaced).
    void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
    void print(const std::string& line) const;

    void onKeyDown(Event& event);

    // The application object; null before init and after it has gone.
    [[nodiscard]] Game* game() const { return game_; }
    void forgetGame(const Game& game);
    [[nodiscard]] const std::shared_ptr<platform::Stage>& stage() const { return context_.stage; }
    [[nodiscard]] platform::TweenEngine& tweens();
    [[nodiscard]] platform::TimerScheduler* timers() const { return context_.timers.get(); }
    [[nodiscard]] platform::HttpClient* http() const { return context_.http; }
    [[nodiscard]] int screenWidth() const { return context_.screenWidth; }
    [[nodiscard]] int screenHeight() const { return context_.screenHeight; }
    [[nodiscard]] const CoreContext& context() const { return context_; }

    // Path of the sound the framework's dialog buttons play; the application sets it.
    std::string UI_SOUND_BUTTON; // NOLINT: named as the rest of the program knows it

    [[nodiscard]] SoundEffects& soundEffects() const { return *soundEffects_; }
    void setSoundEffects(std::shared_ptr<SoundEffects> effects);
    void playButtonSound() const;

private:
    Game* game_ = nullptr; // cleared by the Game's destructor
    CoreContext context_;
    std::string platform_ = PLATFORM_DESKTOP;
    int debugLevel_ = DEBUG_LEVEL_NONE;
    bool keyHandlerSubscribed_ = false;
    std::function<void(const std::string&)> logSink_;
    std::shared_ptr<SoundEffects> soundEffects_ = std::make_shared<SilentSoundEffects>();
};

} // namespace halcyon
