#pragma once

#include "framework/display/ViewPort.hpp"
#include "framework/templates/Game.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <memory>
#include <string>

namespace bench {

// A benchmarked screen's surroundings: a stage of the given size with the picture library at
// its scale, timers, animations and the frame loop on a clock the benchmark moves, and the
// application object of the benchmark's class on the stage.
template <class GameClass = halcyon::Game> class BenchFrame {
public:
    BenchFrame(int width, int height, const std::string& libraryDir)
        : stage(std::make_shared<platform::Stage>()) {
        stage->resize(width, height);
        auto& library = platform::PictureLibrary::getInstance();
        library.setDirectory(libraryDir);
        library.setDisplayScale(stage->displayScale());
        halcyon::ViewPort::getInstance().measureScreen(width, height);
        timers->install(loop);
        loop.add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        context.frameLoop = &loop;
        context.osDescription = "Linux";
        context.screenWidth = width;
        context.screenHeight = height;
        game = std::make_shared<GameClass>(std::move(context));
        stage->addChild(game);
    }
    BenchFrame(const BenchFrame&) = delete;
    BenchFrame& operator=(const BenchFrame&) = delete;

    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens = std::make_shared<platform::TweenEngine>();
    std::shared_ptr<platform::TimerScheduler> timers = std::make_shared<platform::TimerScheduler>(clock);
    platform::FrameLoop loop;
    std::shared_ptr<GameClass> game;
};

} // namespace bench
