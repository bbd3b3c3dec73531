#include "platform/core/FrameLoop.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Node = TweenTestNode;

// Timers fire in the completion phase, animations move in the animation phase of the same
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

} // namespace
} // namespace platform
