// The keyrush executable run as a person or a script would run it.
#include "platform/display/ImageFile.hpp"
#include "tests/support/ProgramRun.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using program_run::Outcome;

Outcome run(const std::string& args, const std::string& env = "") {
    return program_run::run(env + " LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
                            " --install-dir " + KEYRUSH_SOURCE_DIR + " " + args);
}

std::string temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kr-exe-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

TEST(KeyrushExecutable, HeadlessRunWritesScreenshotAndReport) {
    const std::string shot = temp("start.png");
    const std::string report = temp("report.json");
    const Outcome o =
        run("--headless --size 1080x1920 --frames 31 --switch SHOULD_START_IN_GAME=true --screenshot 30:" + shot +
                " --report " + report);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto img = platform::ImageFile::load(shot);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1080);
    EXPECT_EQ(img->height, 1920);
    // Once the samples are in, the board's paper colour fills an empty lane near the bottom.
    const std::size_t i = (static_cast<std::size_t>(1900) * 1080 + 1000) * 4;
    EXPECT_NEAR(img->rgba[i], 0xE6, 2);
    EXPECT_NEAR(img->rgba[i + 1], 0xD7, 2);
    EXPECT_NEAR(img->rgba[i + 2], 0xD0, 2);
    std::ifstream in(report);
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["frames"], 31);
    EXPECT_TRUE(doc["errors"].empty());
    std::filesystem::remove(shot);
    std::filesystem::remove(report);
}

TEST(KeyrushExecutable, CommandLineMistakesExitWithTwoAndSayWhy) {
    const Outcome unknown = run("--headless --frobnicate");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("unknown option \"--frobnicate\""), std::string::npos) << unknown.output;

    const std::string script = temp("bad.script");
    std::ofstream(script) << "1 press 10 10\n# fine\n3 tap 1 2\n";
    const Outcome bad = run("--headless --frames 2 --script " + script);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find(script + ":3: unknown event \"tap\""), std::string::npos) << bad.output;
    std::filesystem::remove(script);
}

TEST(KeyrushExecutable, WindowWithoutADisplayPointsAtHeadless) {
    const Outcome o = run("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find("--headless"), std::string::npos) << o.output;
}

} // namespace
