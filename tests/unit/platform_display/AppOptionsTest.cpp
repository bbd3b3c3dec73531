/*
 * Checks how command-line arguments become an AppOptions value, which bad arguments raise
 * OptionsError, and which defaults apply when nothing is given. The default data directory depends
 * on environment variables, so its test changes the process environment and puts XDG_DATA_HOME
 * back before reading the defaults.
 */
#include "platform/app/AppOptions.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using platform::AppOptions;
using platform::OptionsError;

namespace {

TEST(AppOptions, ReadsEveryFlag) {
    // Both spellings of a value are covered, as a separate argument and after an equals sign as in
    // --seed=42. Repeated --screenshot and --switch arguments add up instead of replacing each
    // other.
    const AppOptions o = AppOptions::parse(std::vector<std::string>{
        "--headless",  "--size", "1080x1920",    "--frames",    "600",           "--seed=42",
        "--script",    "in.txt", "--screenshot", "10:a.png",    "--screenshot",  "20:/tmp/c:d.png",
        "--report",    "r.json", "--data-dir",   "/d",          "--install-dir", "/i",
        "--audio-out", "o.wav",  "--switch",     "AUTO_PLAY=1", "--switch",      "SKIP=true",
        "--fps",       "30"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.width, 1080);
    EXPECT_EQ(o.height, 1920);
    EXPECT_EQ(o.frames, 600u);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.script, "in.txt");
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].frame, 20u);
    // Only the first colon separates frame from path, so a path may contain colons itself.
    EXPECT_EQ(o.screenshots[1].path, "/tmp/c:d.png");
    EXPECT_EQ(o.report, "r.json");
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.installDir, "/i");
    EXPECT_EQ(o.audioOut, "o.wav");
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.switchValue("AUTO_PLAY"), "1");
    EXPECT_EQ(o.switchValue("SKIP"), "true");
    EXPECT_FALSE(o.switchValue("NONE"));
}

TEST(AppOptions, RejectsBadCommandLines) {
    // Each row breaks one rule: a size needs two positive numbers, a screenshot needs a frame of
    // at least 1 and a path, a switch needs a value, and a plain flag such as --headless takes
    // none. Frame rates of 0 and 500 both fall outside the accepted range.
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--size", "100"},
                                                       {"--size", "0x10"},
                                                       {"--size", "10x-4"},
                                                       {"--frames", "ten"},
                                                       {"--frames"},
                                                       {"--seed", "-1"},
                                                       {"--screenshot", "a.png"},
                                                       {"--screenshot", "0:a.png"},
                                                       {"--screenshot", "5:"},
                                                       {"--switch", "NOVALUE"},
                                                       {"--headless=yes"},
                                                       {"--fps", "0"},
                                                       {"--fps", "500"},
                                                       {"extra"}};
    for (const auto& args : bad) {
        EXPECT_THROW((void)AppOptions::parse(args), OptionsError) << args[0];
    }
}

TEST(AppOptions, DefaultDataDirFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before the first setenv, because changing the variable may invalidate the pointer
    // from getenv. After that, old serves only to tell whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(AppOptions::defaultDataDir(), "/xdg/data/keyrush");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/home/x", 1);
    EXPECT_EQ(AppOptions::defaultDataDir(), std::string(std::getenv("HOME")) + "/.local/share/keyrush");
    // EXPECT failures do not end the test, so this restore is still reached after one. If the
    // variable was unset at the start, it stays unset.
    if (old != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
    const AppOptions o = AppOptions::parse(std::vector<std::string>{});
    EXPECT_EQ(o.dataDir, AppOptions::defaultDataDir());
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.width, 768);
    EXPECT_EQ(o.height, 1024);
    EXPECT_EQ(o.fps, 60);
}

} // namespace
