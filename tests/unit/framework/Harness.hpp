#pragma once

#include "FrameworkTest.hpp"
#include "framework/templates/Game.hpp"
#include "tests/support/GameFrame.hpp"

namespace halcyon::testing {

// A whole framework on a virtual clock: stage, game, value animations and timers, one
// frame of 1/60 s per step, in the runner's phase order. The stage is left unsized.
class Harness : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        keyrush::testing::FrameOptions options;
        options.runtimeVersion = "SDL 2.26.5";
        options.stage.reset();
        launch.startFrame(options);
    }

    void TearDown() override {
        launch.stopFrame();
        FrameworkTest::TearDown();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60.0);
            loop->runFrame(1.0 / 60.0);
        }
    }

    keyrush::testing::GameFrame<Game> launch;
    platform::VirtualClock& clock = launch.clock;
    std::shared_ptr<platform::Stage>& stage = launch.stage;
    std::shared_ptr<platform::TweenEngine>& tweens = launch.tweens;
    std::shared_ptr<platform::TimerScheduler>& timers = launch.timers;
    std::unique_ptr<platform::FrameLoop>& loop = launch.loop;
    std::shared_ptr<Game>& game = launch.game;
};

} // namespace halcyon::testing
