#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Node = TweenTestNode;

// Timers fire in the timer phase, animations move in the animation phase of the same
// frame: an animation started by a timer moves in that frame already.
TEST(ServiceFrameOrderTest, TimerStartedAnimationMovesInTheSameFrame) {
    VirtualClock clock;
    FrameLoop loop;
    TimerScheduler timers(clock);
    TweenEngine tweens;
    tweens.install(loop); // installed first on purpose: the phases decide, not the order
    timers.install(loop);
    auto node = std::make_shared<Node>();
    int firedInFrame = -1;
    timers.callLater(500, node, [&] {
        firedInFrame = static_cast<int>(loop.frameIndex());
        tweens.to(node, 1.0, {{prop::x<Node>(), 100.0}});
    });
    for (int frame = 0; frame < 31; ++frame) {
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    }
    // 500 ms is reached in frame index 29 (the 30th frame); one 1/60 s step moved x since.
    EXPECT_EQ(firedInFrame, 29);
    EXPECT_NEAR(node->x(), 2.0 * 100.0 / 60.0, 1e-6);
}

// Within one frame, input first, then due timers, then finished work, then the frame tasks,
// then animations, then drawing - whatever order the services were installed in.
TEST(ServiceFrameOrderTest, PhasesRunInTheFrameOrderWhateverTheInstallOrder) {
    VirtualClock clock;
    FrameLoop loop;
    CompletionQueue completions;
    TimerScheduler timers(clock);
    std::vector<std::string> seen;
    loop.add(FramePhase::Render, [&](double) { seen.emplace_back("render"); });
    loop.add(FramePhase::Animations, [&](double) { seen.emplace_back("animations"); });
    loop.add(FramePhase::Tasks, [&](double) { seen.emplace_back("tasks"); });
    loop.add(FramePhase::Completions, [&](double) { completions.drain(); });
    timers.install(loop);
    loop.add(FramePhase::Events, [&](double) { seen.emplace_back("events"); });

    timers.callLater(10, [&] { seen.emplace_back("timer"); });
    clock.advance(0.02);
    completions.post([&] { seen.emplace_back("completion"); });
    loop.runFrame(0.02);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"events", "timer", "completion", "tasks", "animations", "render"}));
}

} // namespace
} // namespace platform
