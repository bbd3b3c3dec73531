#include "framework/display/ViewPort.hpp"

#include "FrameworkTest.hpp"
#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"

namespace halcyon {
namespace {

using testing::FrameworkTest;

struct ScreenCase {
    int width;
    int height;
    double proportion;
    double totalProportion;
    double offsetProportion;
    double extraHeight;
    double offsetHeight;
    double relativeProportion;
};

class ViewPortScreenTest : public FrameworkTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ViewPortScreenTest, MeasuresTheScreen) {
    const auto& c = GetParam();
    auto& viewPort = ViewPort::getInstance();
    viewPort.measureScreen(c.width, c.height);
    EXPECT_NEAR(viewPort.proportion(), c.proportion, 1e-9);
    EXPECT_NEAR(viewPort.totalProportion(), c.totalProportion, 1e-9);
    EXPECT_NEAR(viewPort.offsetProportion(), c.offsetProportion, 1e-9);
    EXPECT_NEAR(viewPort.getExtraHeight(), c.extraHeight, 1e-3);
    EXPECT_NEAR(viewPort.getOffsetHeight(), c.offsetHeight, 1e-3);
    EXPECT_NEAR(viewPort.relativeProportion(), c.relativeProportion, 1e-6);
    EXPECT_NEAR(viewPort.relativeProportionInverse() * viewPort.relativeProportion(), 1.0, 1e-12);
    EXPECT_NEAR(viewPort.relativeTotalProportion(), c.totalProportion / 1.333333, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ViewPortScreenTest,
    ::testing::Values(ScreenCase{1080, 1920, 16.0 / 9, 16.0 / 9, 0, 1024 * (16.0 / 9) / 1.333333 - 1024, 0,
                                 (16.0 / 9) / 1.333333},
                      ScreenCase{1080, 2340, 1.95, 2340.0 / 1080, 2340.0 / 1080 - 1.95,
                                 1024 * 1.95 / 1.333333 - 1024, 1024 * (2340.0 / 1080 - 1.95) / 1.333333,
                                 1.95 / 1.333333},
                      ScreenCase{1536, 2048, 2048.0 / 1536, 2048.0 / 1536, 0,
                                 1024 * (2048.0 / 1536) / 1.333333 - 1024, 0, (2048.0 / 1536) / 1.333333}));

TEST_F(FrameworkTest, ViewPortFiguresPeopleQuote) {
    auto& viewPort = ViewPort::getInstance();
    viewPort.measureScreen(1080, 1920);
    EXPECT_NEAR(viewPort.getExtraHeight(), 341.33, 0.01);
    viewPort.measureScreen(1080, 2340);
    EXPECT_NEAR(viewPort.getOffsetHeight(), 166.4, 0.001);
    EXPECT_NEAR(viewPort.getScreenTop(), -(viewPort.getExtraHeight() + 166.4), 0.001);
    viewPort.measureScreen(1536, 2048);
    EXPECT_GT(viewPort.getExtraHeight(), 0.0); // the six-three constant leaves a sliver
    EXPECT_LT(viewPort.getExtraHeight(), 0.001);
    viewPort.measureScreen(1080, 1920); // a shorter screen afterwards has no offset left over
    EXPECT_EQ(viewPort.offsetProportion(), 0.0);
}

TEST_F(FrameworkTest, ViewPortStartsAtFiveThreesAndDebugProportionIsDesktopOnly) {
    auto& viewPort = ViewPort::getInstance();
    EXPECT_EQ(viewPort.proportion(), 1.33333);
    EXPECT_EQ(viewPort.totalProportion(), 1.33333);
    EXPECT_EQ(ViewPort::originalProportion, 1.333333);

    Game game(CoreContext{.osDescription = "Linux 6.1", .runtimeVersion = "SDL 2.26"});
    viewPort.setCustomProportionForDebugging(1.33);
    EXPECT_EQ(viewPort.proportion(), 1.33);
    EXPECT_LT(viewPort.getExtraHeight(), 0.0);
}

TEST_F(FrameworkTest, ViewPortMeasuresOnPhonesOnly) {
    Game game(CoreContext{.osDescription = "iPhone OS 16",
                          .runtimeVersion = "IOS 1",
                          .screenWidth = 1080,
                          .screenHeight = 1920});
    auto& viewPort = ViewPort::getInstance();
    EXPECT_NEAR(viewPort.proportion(), 16.0 / 9, 1e-9);
    viewPort.setCustomProportionForDebugging(1.33);
    EXPECT_NEAR(viewPort.proportion(), 16.0 / 9, 1e-9);
}

} // namespace
} // namespace halcyon
