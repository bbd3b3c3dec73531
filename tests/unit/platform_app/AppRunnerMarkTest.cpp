// Start-up figures: a mark asked for during a frame is taken once that frame is drawn.
#include "platform/app/AppRunner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(AppRunnerMarkTest, AMarkNamesTheFrameItWasAskedInAndOnlyTheFirstCounts) {
    auto options = AppOptions::parse(std::vector<std::string>{
        "--headless", "--size", "64x64", "--install-dir", KEYRUSH_SOURCE_DIR, "--frames", "5"});
    AppRunner runner(options);
    runner.frameLoop().add(FramePhase::Tasks, [&runner](double) {
        if (runner.frame() == 2) {
            runner.markFrameShown("shown");
            runner.markFrameShown("shown");
        }
        if (runner.frame() == 4) {
            runner.markFrameShown("shown"); // too late: the first mark stands
            runner.markFrameShown("later");
        }
    });
    ASSERT_EQ(runner.run(), 0);
    const auto& report = runner.report().document();
    ASSERT_TRUE(report.contains("shown"));
    EXPECT_EQ(report["shown"], 2);
    EXPECT_EQ(report["later"], 4);
    ASSERT_TRUE(report.contains("shownMs"));
    EXPECT_GT(report["shownMs"].get<double>(), 0.0);
    EXPECT_GE(report["laterMs"].get<double>(), report["shownMs"].get<double>());
    EXPECT_FALSE(report.contains("unmarked"));
}

} // namespace
} // namespace platform
