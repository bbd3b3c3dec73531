#pragma once

// What a launch of the program builds under a test or a benchmark: fresh singletons, the stage,
// value animations, timers and the frame loop on a virtual clock, and an application object of
// the caller's class over them. The options say how this run differs from the desktop one.
#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/core/SingletonRegistry.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace keyrush::testing {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

struct FrameOptions {
    static constexpr const char* DESKTOP_OS = "Linux 6.1.0 x86_64";

    std::string osDescription = DESKTOP_OS;
    // "AND ..." makes the framework an Android one.
    std::string runtimeVersion;
    // The screen the layout is measured for.
    ScreenSize screen{768, 1024};
    // The device pixels the runner reports to the framework (none: unknown, as in most tests).
    std::optional<ScreenSize> devicePixels;
    // The stage's own size (and the pictures' scale); none leaves the stage unsized, for runs
    // that draw nothing.
    std::optional<ScreenSize> stage = ScreenSize{768, 1024};
    // Without timers, whatever waits on one (a sample cache's pause, a delayed call) goes on at once.
    bool timers = true;
    // The application object on the stage, as the runner has it.
    bool gameOnStage = true;
    std::string pictureDirectory = std::string(KEYRUSH_SOURCE_DIR) + "/assets/library";

    // For the models and services that run no frame: the stage unsized, no timers, the
    // application off the stage.
    [[nodiscard]] static FrameOptions withoutFrames() {
        FrameOptions options;
        options.stage.reset();
        options.timers = false;
        options.gameOnStage = false;
        return options;
    }
};

template <class GameClass> class GameFrame {
public:
    // `arguments` follow the context into the application object's constructor.
    template <class... Arguments> void startFrame(const FrameOptions& options, Arguments&&... arguments) {
        resetSingletons();
        platform::PictureLibrary::getInstance().setDirectory(options.pictureDirectory);
        stage = std::make_shared<platform::Stage>();
        if (options.stage) {
            stage->resize(options.stage->width, options.stage->height);
            platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        }
        halcyon::ViewPort::getInstance().measureScreen(options.screen.width, options.screen.height);
        tweens = std::make_shared<platform::TweenEngine>();
        loop = std::make_unique<platform::FrameLoop>();
        if (options.timers) {
            timers = std::make_shared<platform::TimerScheduler>(clock);
            timers->install(*loop);
        }
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        context.frameLoop = loop.get();
        context.osDescription = options.osDescription;
        context.runtimeVersion = options.runtimeVersion;
        if (options.devicePixels) {
            context.screenWidth = options.devicePixels->width;
            context.screenHeight = options.devicePixels->height;
        }
        game = std::make_shared<GameClass>(std::move(context), std::forward<Arguments>(arguments)...);
        if (options.gameOnStage) {
            stage->addChild(game);
        }
    }

    // The end of the launch: singletons first, as the program drops them before its objects.
    void stopFrame() {
        resetSingletons();
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
    }

    static void resetSingletons() { platform::SingletonRegistry::instance().resetAll(); }

    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<GameClass> game;
};

} // namespace keyrush::testing
