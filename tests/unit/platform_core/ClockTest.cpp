/*
 * Drives VirtualClock and FrameLoop with fixed steps, so no result depends on real time. The clock
 * must keep fractions between frames, and the loop must order its work by phase rather than by
 * registration.
 */
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VirtualClockTest, FrameStepsAddUpToTheMillisecondsTheyStandFor) {
    // One frame is 16.67 ms and reads as 16. Truncating at every step would give 480 after 30
    // frames instead of 500.
    const std::vector<std::pair<int, std::int64_t>> cases = {{1, 16}, {30, 500}, {60, 1000}, {3600, 60000}};
    for (const auto& [frames, expected] : cases) {
        platform::VirtualClock clock;
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60.0);
        }
        EXPECT_EQ(clock.nowMs(), expected) << frames << " frames";
    }
}

TEST(FrameLoopTest, RunsThePhasesInTheirOrderWhateverTheOrderOfAdding) {
    platform::FrameLoop loop;
    std::vector<std::string> ran;
    loop.add(platform::FramePhase::Render, [&](double) { ran.emplace_back("render"); });
    loop.add(platform::FramePhase::Events, [&](double) { ran.emplace_back("events"); });
    loop.add(platform::FramePhase::Tasks, [&](double) { ran.emplace_back("tasks"); });
    loop.add(platform::FramePhase::Completions, [&](double) { ran.emplace_back("completions"); });
    loop.add(platform::FramePhase::Animations,
             [&](double dt) { ran.emplace_back("animations " + std::to_string(dt)); });
    // The step is handed on unchanged; std::to_string prints it with six decimals, hence
    // "0.500000" below.
    loop.runFrame(0.5);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"events", "completions", "tasks", "animations 0.500000", "render"}));
    EXPECT_EQ(loop.frameIndex(), 1U);
}

} // namespace
