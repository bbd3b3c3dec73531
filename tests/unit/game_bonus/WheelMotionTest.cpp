/*
 * Checks the wheel's movement as functions of the seconds since the start, without a display. The
 * duration alone fixes the rest angle, at 400 degrees for each second, and so decides which option
 * ends under the pointer. A duration changed in the option table therefore moves the place where
 * the disc stops.
 */
#include "game/bonus/WheelMotion.hpp"

#include "game/bonus/WheelOption.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace keyrush {
namespace {

TEST(WheelMotionTest, EveryOptionComesToRestUnderThePointer) {
    for (std::size_t index = 0; index < WHEEL_OPTION_TABLE.size(); ++index) {
        const WheelMotion motion(WHEEL_OPTION_TABLE.at(index).rotation);
        // A turn of 6.1 s, for example, ends at 2440 degrees: six full turns and 280 degrees more.
        const double rest = motion.discDegrees(motion.duration());
        const std::string label = "option " + std::to_string(index + 1);
        EXPECT_NEAR(rest, 400.0 * motion.duration(), 1e-9) << label;
        // Inside its own 45-degree segment, and nearer its own centre than any other option's.
        const double offset = WheelMotion::optionOffsetFromPointer(static_cast<int>(index), rest);
        EXPECT_LT(std::abs(offset), 22.5) << label << " rests " << offset << " degrees off";
        for (int other = 0; other < 8; ++other) {
            if (other != static_cast<int>(index)) {
                EXPECT_GT(std::abs(WheelMotion::optionOffsetFromPointer(other, rest)), std::abs(offset))
                    << label << " beside option " << other + 1;
            }
        }
    }
}

TEST(WheelMotionTest, DiscSlowsToAStopAndStaysThere) {
    const WheelMotion motion(6.1);
    // Full speed at the start: 360 degrees per 0.3 s.
    EXPECT_NEAR(motion.discDegrees(0.001) / 0.001, 1200.0, 1.0);
    double previous = 0.0;
    // Larger than a step can be, so that the first frame passes the comparison.
    double previousStep = 1e9;
    // 400 frames are about 6.67 s, past the rest at 6.1 s, so the steps shrink to zero within the
    // loop.
    for (int frame = 1; frame <= 400; ++frame) {
        const double angle = motion.discDegrees(frame / 60.0);
        const double step = angle - previous;
        EXPECT_GE(step, 0.0) << "frame " << frame;
        EXPECT_LE(step, previousStep + 1e-9) << "frame " << frame;
        previous = angle;
        previousStep = step;
    }
    EXPECT_DOUBLE_EQ(motion.discDegrees(motion.duration() + 5.0), motion.discDegrees(motion.duration()));
    EXPECT_TRUE(motion.atRest(6.1));
    EXPECT_FALSE(motion.atRest(6.0));
    // Still creeping when the prize is paid, half a second before rest.
    EXPECT_DOUBLE_EQ(motion.payTime(), 5.6);
    EXPECT_GT(motion.discDegrees(6.1) - motion.discDegrees(5.6), 0.0);
    EXPECT_LT(motion.discDegrees(6.1) - motion.discDegrees(5.6), 2.0);
}

TEST(WheelMotionTest, RestAngleIsTheSameAtAnyFrameRate) {
    const WheelMotion motion(5.55);
    for (const int fps : {24, 30, 60, 144}) {
        double elapsed = 0.0;
        double angle = 0.0;
        // The last step overshoots: at 24 frames per second, rest is noticed at frame 134, about
        // 5.583 s. The angle must still be 400 * 5.55 = 2220, so time beyond the duration may not
        // turn the disc further.
        while (!motion.atRest(elapsed)) {
            elapsed += 1.0 / fps;
            angle = motion.discDegrees(elapsed);
        }
        EXPECT_DOUBLE_EQ(angle, 400.0 * 5.55) << fps << " frames per second";
    }
}

TEST(WheelMotionTest, PointerSwingsBackFromMinusThirtyInFourTenths) {
    const WheelMotion motion(6.0);
    EXPECT_DOUBLE_EQ(motion.pointerDegrees(0.0), -30.0);
    // Halfway through the swing the pointer must have left -30 but still have more than 5 degrees
    // to go.
    EXPECT_LT(motion.pointerDegrees(0.2), -5.0);
    EXPECT_GT(motion.pointerDegrees(0.2), -30.0);
    EXPECT_DOUBLE_EQ(motion.pointerDegrees(0.4), 0.0);
    EXPECT_DOUBLE_EQ(motion.pointerDegrees(3.0), 0.0);
}

} // namespace
} // namespace keyrush
