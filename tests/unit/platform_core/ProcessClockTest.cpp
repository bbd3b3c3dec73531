/*
 * Checks how ProcessClock parses a Linux stat line into start ticks, and that the process's age is
 * positive and doesn't run backwards.
 */
#include "platform/core/ProcessClock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

TEST(ProcessClockTest, StartTicksAreReadFromTheStatLine) {
    // Continues a line after its sixth field, which puts the start ticks, 1095452, at field 22.
    const std::string tail =
        " 0 -1 4194304 126 0 0 0 0 0 0 0 20 0 1 0 1095452 3133440 387 18446744073709551615";
    const struct {
        std::string line;
        std::optional<unsigned long long> ticks;
    } cases[] = {
        {"14233 (cat) R 14230 14230 18433" + tail, 1095452ULL},
        // A command name may hold spaces and closing brackets of its own.
        {"77 (key rush) (x)) S 1 77 77" + tail, 1095452ULL},
        {"14233 (cat) R 14230 14230 18433 0 -1 4194304 126", std::nullopt},
        {"14233 (cat) R 14230 14230 18433 0 -1 4194304 126 0 0 0 0 0 0 0 20 0 1 0 10954x2 3133440",
         std::nullopt},
        {"14233 cat R 14230", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Fields have to be counted from the last closing bracket. A line cut short, a number with
        // a stray letter such as 10954x2, or missing brackets gives no value rather than a partial
        // one.
        EXPECT_EQ(ProcessClock::startTicksFromStat(c.line), c.ticks) << c.line;
    }
}

TEST(ProcessClockTest, TheProcessHasBeenRunningSinceBeforeTheTestStarted) {
    const double first = ProcessClock::millisecondsSinceStart();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(ProcessClock::millisecondsSinceStart(), first);
}

} // namespace
} // namespace platform
