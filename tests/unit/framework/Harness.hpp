#pragma once

#include "FrameworkTest.hpp"
#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <memory>

namespace halcyon::testing {

// A whole framework on a virtual clock: stage, game, value animations and timers, one
// frame of 1/60 s per step, in the runner's phase order.
class Harness : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        stage = std::make_shared<platform::Stage>();
        tweens = std::make_shared<platform::TweenEngine>();
        timers = std::make_shared<platform::TimerScheduler>(clock);
        loop = std::make_unique<platform::FrameLoop>();
        timers->install(*loop);
        loop->add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(*loop);
        CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        context.frameLoop = loop.get();
        context.osDescription = "Linux 6.1.0 x86_64";
        context.runtimeVersion = "SDL 2.26.5";
        game = std::make_shared<Game>(std::move(context));
        stage->addChild(game);
    }

    void TearDown() override {
        FrameworkTest::TearDown();
        game.reset();
        loop.reset();
        timers.reset();
        tweens.reset();
        stage.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60.0);
            loop->runFrame(1.0 / 60.0);
        }
    }

    platform::VirtualClock clock;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<platform::TimerScheduler> timers;
    std::unique_ptr<platform::FrameLoop> loop;
    std::shared_ptr<Game> game;
};

} // namespace halcyon::testing
