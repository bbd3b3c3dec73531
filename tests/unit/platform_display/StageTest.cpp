/*
 * Checks how a window maps onto a design space 768 wide and 1024 high: one scale is taken from the
 * window width, and any height left over shows above the design as negative y.
 */
#include "platform/display/Stage.hpp"

#include <gtest/gtest.h>

using platform::Point;
using platform::Stage;

namespace {

struct StageCase {
    int w, h;
    double scale;
    double visibleTop;
};

class StageScaling : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageScaling, ScalesToWidthAndAlignsToBottom) {
    const StageCase c = GetParam();
    auto stage = std::make_shared<Stage>();
    stage->resize(c.w, c.h);
    EXPECT_DOUBLE_EQ(stage->displayScale(), c.scale);
    EXPECT_NEAR(stage->visibleTop(), c.visibleTop, 1e-9);
    EXPECT_NEAR(stage->visibleHeight(), c.h / c.scale, 1e-9);
    // The design bottom edge is the window's bottom edge, the left edge its left edge.
    const Point bottomRight = stage->toPixels({768, 1024});
    EXPECT_NEAR(bottomRight.x, c.w, 1e-9);
    EXPECT_NEAR(bottomRight.y, c.h, 1e-9);
    // Pixel (0, 0) lands on the visible top, which is design y 0 only when the proportions match.
    // For 1080 by 1920 the scale is 1080 / 768 = 1.40625, the visible height 1920 / 1.40625 =
    // 1365.33 and the top 1024 - 1365.33 = -341.33.
    const Point origin = stage->toDesign(0, 0);
    EXPECT_NEAR(origin.x, 0, 1e-9);
    EXPECT_NEAR(origin.y, c.visibleTop, 1e-9);
    const Point mid = stage->toDesign(c.w / 2.0, c.h);
    EXPECT_NEAR(mid.x, 384, 1e-9);
    EXPECT_NEAR(mid.y, 1024, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StageScaling,
    ::testing::Values(StageCase{768, 1024, 1.0, 0.0},
                      StageCase{1080, 1920, 1080.0 / 768.0, 1024.0 - 1920.0 * 768.0 / 1080.0},
                      StageCase{1080, 2340, 1080.0 / 768.0, 1024.0 - 2340.0 * 768.0 / 1080.0},
                      StageCase{384, 512, 0.5, 0.0}));

TEST(Stage, TallerScreensShowNegativeY) {
    auto stage = std::make_shared<Stage>();
    stage->resize(1080, 1920);
    EXPECT_LT(stage->visibleTop(), 0.0);
    EXPECT_NEAR(stage->visibleTop(), -341.3333333333, 1e-6);
}

} // namespace
