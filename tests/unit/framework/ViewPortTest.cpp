/*
 * Measures screens of various shapes and checks the figures that the ViewPort derives from them,
 * then renders and saves pictures of the visible area. Layout is based on a design area of 768 x
 * 1024. A taller screen adds extra height up to a proportion of 1.95 and offset height beyond it,
 * while a wider one adds room at the sides. The ViewPort is a singleton that keeps its last
 * measurement, so a test measures first and reads afterwards. The measuring of phones and the
 * debug override depend on the Game that is created with a platform description.
 */
#include "framework/display/ViewPort.hpp"

#include "FrameworkTest.hpp"
#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"

namespace halcyon {
namespace {

using testing::FrameworkTest;

// Proportions are height over width. The total proportion is the screen's own, the proportion is
// limited to 1.95, and the offset proportion is what lies above that limit.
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
    // The two values must be reciprocal for every screen, whatever the proportion.
    EXPECT_NEAR(viewPort.relativeProportionInverse() * viewPort.relativeProportion(), 1.0, 1e-12);
    EXPECT_NEAR(viewPort.relativeTotalProportion(), c.totalProportion / 1.333333, 1e-9);
}

// 1080 x 2340 has a total of 2.1667, so 1.95 counts as extra height, 1024 x 1.95 / 1.333333 - 1024
// = 473.6, and the remaining 0.2167 gives an offset height of 166.4. The other two screens stay
// below the limit and have no offset.
INSTANTIATE_TEST_SUITE_P(
    Screens, ViewPortScreenTest,
    ::testing::Values(ScreenCase{1080, 1920, 16.0 / 9, 16.0 / 9, 0, 1024 * (16.0 / 9) / 1.333333 - 1024, 0,
                                 (16.0 / 9) / 1.333333},
                      ScreenCase{1080, 2340, 1.95, 2340.0 / 1080, 2340.0 / 1080 - 1.95,
                                 1024 * 1.95 / 1.333333 - 1024, 1024 * (2340.0 / 1080 - 1.95) / 1.333333,
                                 1.95 / 1.333333},
                      ScreenCase{1536, 2048, 2048.0 / 1536, 2048.0 / 1536, 0,
                                 1024 * (2048.0 / 1536) / 1.333333 - 1024, 0, (2048.0 / 1536) / 1.333333}));

TEST_F(FrameworkTest, ViewPortGivesWideWindowsTheDesignColumnAndRoomAtItsSides) {
    struct Case {
        const char* label;
        int width, height;
        double sideWidth;
    };
    // A window wider than 3:4 keeps the full design height, and the rest is split between two
    // sides. For 1920 x 1080 the visible width is 1024 x 16 / 9 = 1820.44, which leaves (1820.44 -
    // 768) / 2 = 526.22 on each side.
    const Case cases[] = {
        {"1920x1080 monitor", 1920, 1080, (1024.0 * 1920 / 1080 - 768) / 2},
        {"1366x768 laptop", 1366, 768, (1024.0 * 1366 / 768 - 768) / 2},
        {"1000x700 window", 1000, 700, (1024.0 * 1000 / 700 - 768) / 2},
        {"a portrait window has none", 600, 1000, 0.0},
        {"3:4 has none", 768, 1024, 0.0},
    };
    auto& viewPort = ViewPort::getInstance();
    for (const auto& c : cases) {
        viewPort.measureScreen(c.width, c.height);
        EXPECT_NEAR(viewPort.getSideWidth(), c.sideWidth, 1e-6) << c.label;
        EXPECT_NEAR(viewPort.getScreenLeft(), -c.sideWidth, 1e-6) << c.label;
        EXPECT_NEAR(viewPort.getScreenWidth(), 768 + 2 * c.sideWidth, 1e-6) << c.label;
        // The column's layout is the 3:4 one: nothing is placed above the window's top.
        EXPECT_GE(viewPort.proportion(), ViewPort::originalProportion) << c.label;
        // The small slack allows for rounding where the extra height is practically zero.
        EXPECT_GT(viewPort.getExtraHeight(), -1e-9) << c.label;
        EXPECT_NEAR(viewPort.getScreenWidth() / viewPort.getScreenHeight(), double(c.width) / c.height, 1e-6)
            << c.label;
    }
}

TEST_F(FrameworkTest, ViewPortFiguresPeopleQuote) {
    auto& viewPort = ViewPort::getInstance();
    viewPort.measureScreen(1080, 1920);
    EXPECT_NEAR(viewPort.getExtraHeight(), 341.33, 0.01);
    viewPort.measureScreen(1080, 2340);
    EXPECT_NEAR(viewPort.getOffsetHeight(), 166.4, 0.001);
    // The top of the screen lies above the design area by both heights: -(473.6 + 166.4) = -640.
    EXPECT_NEAR(viewPort.getScreenTop(), -(viewPort.getExtraHeight() + 166.4), 0.001);
    viewPort.measureScreen(1536, 2048);
    // 2048 / 1536 is slightly more than the constant 1.333333, which leaves about 0.00026 units
    // and not exactly zero.
    EXPECT_GT(viewPort.getExtraHeight(), 0.0); // the six-three constant leaves a sliver
    EXPECT_LT(viewPort.getExtraHeight(), 0.001);
    viewPort.measureScreen(1080, 1920); // a shorter screen afterwards has no offset left over
    EXPECT_EQ(viewPort.offsetProportion(), 0.0);
}

TEST_F(FrameworkTest, ViewPortStartsAtFiveThreesAndDebugProportionIsDesktopOnly) {
    auto& viewPort = ViewPort::getInstance();
    // Read before any measurement. The start value has five decimals and the constant has six, so
    // the two are not equal, and exact comparison keeps them apart.
    EXPECT_EQ(viewPort.proportion(), 1.33333);
    EXPECT_EQ(viewPort.totalProportion(), 1.33333);
    EXPECT_EQ(ViewPort::originalProportion, 1.333333);

    Game game(CoreContext{.osDescription = "Linux 6.1", .runtimeVersion = "SDL 2.26"});
    // A desktop description lets the override through. 1.33 is below the design proportion, so the
    // extra height turns negative, about -2.56.
    viewPort.setCustomProportionForDebugging(1.33);
    EXPECT_EQ(viewPort.proportion(), 1.33);
    EXPECT_LT(viewPort.getExtraHeight(), 0.0);
}

TEST_F(FrameworkTest, ViewPortMeasuresOnPhonesOnly) {
    // Creating the Game with a phone description is enough to measure the given screen; the test
    // makes no call of its own for that.
    Game game(CoreContext{.osDescription = "iPhone OS 16",
                          .runtimeVersion = "IOS 1",
                          .screenWidth = 1080,
                          .screenHeight = 1920});
    auto& viewPort = ViewPort::getInstance();
    EXPECT_NEAR(viewPort.proportion(), 16.0 / 9, 1e-9);
    // On a phone the override is ignored, and the measured proportion stays.
    viewPort.setCustomProportionForDebugging(1.33);
    EXPECT_NEAR(viewPort.proportion(), 16.0 / 9, 1e-9);
}

} // namespace
} // namespace halcyon

#include "framework/display/ui/SolidRectangle.hpp"
#include "platform/display/Stage.hpp"

#include <filesystem>
#include <unistd.h>

namespace halcyon {
namespace {

TEST_F(FrameworkTest, SnapshotShowsTheWholeScreenFromItsTopEdge) {
    auto& viewPort = ViewPort::getInstance();
    viewPort.measureScreen(1080, 1920);
    auto root = std::make_shared<platform::Container>();
    // The design top lies 341.33 units below the top of the screen, so this square covers rows 341
    // to about 441 of the picture.
    root->addChild(std::make_shared<SolidRectangle>(0, 0, 100, 100, 0xFF0000)); // design top
    root->addChild(
        std::make_shared<SolidRectangle>(700, viewPort.getScreenTop(), 68, 20, 0x0000FF)); // screen top
    const auto shot = viewPort.getSnapshot(*root, 0x00FF00);
    ASSERT_EQ(shot.width, 768);
    ASSERT_EQ(shot.height, 1365); // 768 x 16/9
    // Pixels lie row by row with four bytes each, in the order red, green, blue, alpha. They are
    // packed with alpha on top, so the expected values start with FF for opaque.
    const auto px = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
        return (shot.rgba[i] << 16) | (shot.rgba[i + 1] << 8) | shot.rgba[i + 2] | (shot.rgba[i + 3] << 24);
    };
    EXPECT_EQ(px(10, 10), 0xFF00FF00);  // background, opaque
    EXPECT_EQ(px(50, 391), 0xFFFF0000); // the red square, moved down by 341
    EXPECT_EQ(px(740, 5), 0xFF0000FF);  // what sits at the screen's top edge is at row 0
    EXPECT_EQ(px(50, 300), 0xFF00FF00);
}

TEST_F(FrameworkTest, SavedSnapshotsGoToAFolderNamedByTheProportion) {
    auto& viewPort = ViewPort::getInstance();
    viewPort.measureScreen(1080, 1920);
    // The process number keeps runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("keyrush-snapshots-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left; a folder that does not exist is no error here.
    std::filesystem::remove_all(dir);
    viewPort.setDocumentsDirectory(dir);
    auto root = std::make_shared<platform::Container>();
    root->addChild(std::make_shared<SolidRectangle>(0, 0, 100, 100, 0xFF0000));
    const auto first = viewPort.getAndSaveSnapShot(*root);
    const auto second = viewPort.getAndSaveSnapShot(*root);
    // Both results are optional, so they must be present before their paths are read.
    ASSERT_TRUE(first && second);
    // The folder name is 16 / 9 written with the full precision of a double, and the file number
    // goes up with each saved picture.
    EXPECT_EQ(*first, dir / "1.7777777777777777" / "screenshot0.jpg");
    EXPECT_EQ(*second, dir / "1.7777777777777777" / "screenshot1.jpg");
    // The size shows that a picture was written, not just an empty file.
    EXPECT_TRUE(std::filesystem::file_size(*first) > 1000);
    EXPECT_EQ(viewPort.snapshotCount(), 2);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace halcyon
