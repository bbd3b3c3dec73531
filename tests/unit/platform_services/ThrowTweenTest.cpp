/*
 * Checks how a thrown value slows down, overshoots and settles within its bounds. Most cases run
 * through TweenEngine, advanced in fixed steps of 1/60 s with the node's y inspected along the
 * way; one asks ThrowTween::plan directly and compares it with the formula for constant
 * deceleration.
 */
#include "platform/tween/TweenEngine.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

using Node = TweenTestNode;

// One throw: where it starts, its signed velocity in units per second, and the limits on where it
// may end and how long it may take, in seconds.
struct ThrowCase {
    const char* name;
    double start;
    double velocity;
    double minValue, maxValue;
    double minDuration, maxDuration;
};

// The list throw: resistance 300, overshoot 1 s; bounds like a list 2000 units taller than
// its window.
const ThrowCase kCases[] = {
    {"gentle flick stays inside", -500, -200, -2000, 0, 0.0, 0.8},
    {"gentle flick with a minimum time", -500, 60, -2000, 0, 0.3, 0.8},
    {"flick past the top", -100, 3000, -2000, 0, 0.0, 0.8},
    {"hardest flick past the bottom", -1900, -50000, -2000, 0, 0.3, 0.8},
    {"released above the top comes back", 120, 0, -2000, 0, 0.0, 0.8},
    {"released below the bottom still moving away", -2150, -800, -2000, 0, 0.3, 0.8},
    {"released above the top moving back in fast", 200, -5000, -2000, 0, 0.0, 0.8},
    {"no movement at all", -700, 0, -2000, 0, 0.0, 0.8},
};

TEST(ThrowTweenTest, EndsInsideItsBoundsWithinItsDurationBounds) {
    constexpr double kFrame = 1.0 / 60.0;
    constexpr double kResistance = 300.0;
    constexpr double kOvershoot = 1.0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TweenEngine tweens;
        auto node = std::make_shared<Node>();
        node->setY(c.start);
        bool done = false;
        tweens.throwProperty(node, prop::y<Node>(),
                             ThrowOptions{.velocity = c.velocity,
                                          .resistance = kResistance,
                                          .minValue = c.minValue,
                                          .maxValue = c.maxValue,
                                          .minDuration = c.minDuration,
                                          .maxDuration = c.maxDuration,
                                          .overshoot = kOvershoot,
                                          .onComplete = [&] {
                                              done = true;
                                          }});
        // The distance covered while braking to a stop in the overshoot time: 300 * 1 * 1 / 2 =
        // 150 units beyond a bound.
        const double allowed = kResistance * kOvershoot * kOvershoot / 2.0;
        // A throw may begin outside its bounds, so the range is measured from the start if that
        // lies further out: starting at -2150 gives a low of -2300.
        const double low = std::min(c.minValue, c.start) - allowed;
        const double high = std::max(c.maxValue, c.start) + allowed;
        int frames = 0;
        double previous = c.start;
        double firstStep = 0.0;
        // 600 frames are 10 s, far beyond the longest duration of 0.8 s, so a throw that never
        // completes fails the test and does not hang it.
        while (!done && frames < 600) {
            tweens.advance(kFrame);
            ++frames;
            if (frames == 1) {
                firstStep = node->y() - previous;
            }
            ASSERT_GE(node->y(), low - 1e-6);
            ASSERT_LE(node->y(), high + 1e-6);
            previous = node->y();
        }
        ASSERT_TRUE(done);
        // Overshoot is allowed only on the way. The final value is compared without tolerance, so
        // it must land exactly on or inside the bounds.
        EXPECT_GE(node->y(), c.minValue);
        EXPECT_LE(node->y(), c.maxValue);
        const double elapsed = frames * kFrame;
        EXPECT_GE(elapsed + 1e-9, c.minDuration);
        // Time is counted in whole frames, so completion may be noticed up to one frame late: 0.8
        // s allows about 0.817 s.
        EXPECT_LE(elapsed, std::max(c.maxDuration, kFrame) + kFrame);
        // It leaves in the thrown direction, whatever it does after.
        if (c.velocity != 0 && c.start >= c.minValue && c.start <= c.maxValue) {
            // The product is positive only if the first step and the velocity share a sign. Starts
            // outside the bounds are left out, since the pull back may oppose the throw.
            EXPECT_GT(firstStep * c.velocity, 0.0);
        }
    }
}

TEST(ThrowTweenTest, FlickInsideTheBoundsStopsWhereDecelerationStopsIt) {
    // 200 units/s against 300 units/s^2 stops after 2/3 s and 200^2 / 600 units.
    const auto plan = ThrowTween::plan(-500, ThrowOptions{.velocity = -200,
                                                          .resistance = 300,
                                                          .minValue = -2000,
                                                          .maxValue = 0,
                                                          .minDuration = 0,
                                                          .maxDuration = 0.8});
    EXPECT_NEAR(plan.duration, 2.0 / 3.0, 1e-9);
    // 200 * 200 / 600 is about 66.67, so the throw ends near -566.67, well inside the bounds and
    // with no need to shorten it.
    EXPECT_NEAR(plan.end, -500 - 200.0 * 200.0 / 600.0, 1e-9);
    // Constant deceleration: a quarter of the way in time covers 1 - 0.75^2 of the distance.
    EXPECT_NEAR(plan.valueAt(0.25) - plan.start, (plan.end - plan.start) * (1 - 0.75 * 0.75), 1e-9);
}

// With no velocity, only the bound at 0 can move the value from 150. Two seconds of frames must
// bring it to exactly 0 and leave no active tween in the engine.
TEST(ThrowTweenTest, ValueFromOutsideComesBackToTheNearestBound) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    node->setY(150);
    tweens.throwProperty(node, prop::y<Node>(),
                         ThrowOptions{.velocity = 0, .minValue = -1000, .maxValue = 0, .minDuration = 0.0});
    for (int i = 0; i < 120; ++i) {
        tweens.advance(1.0 / 60.0);
    }
    EXPECT_EQ(node->y(), 0.0);
    EXPECT_EQ(tweens.activeCount(), 0U);
}

} // namespace
} // namespace platform
