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

struct HostileConfiguration {
    const char* label;
    std::string text;
    const char* inError;
};

// A configuration that cannot be used stops the game with its clear error, in the report too:
// nothing crashes on the way, whatever the document holds.
TEST(KeyrushExecutable, HostileConfigurationsEndWithAReport) {
    const HostileConfiguration cases[] = {
        {"100000 levels under a song's key",
         "{\"settings\": {}, \"songs\": {\"s\": {\"mainTrack\": " + std::string(100000, '[') +
             std::string(100000, ']') + "}}}",
         "deeper than 128 levels"},
        {"bytes that are not UTF-8", "{\"settings\": {\"gameName\": \"caf\xe9\xff\"}}", "invalid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path install = temp("install");
        std::filesystem::remove_all(install);
        std::filesystem::create_directories(install / "assets");
        std::ofstream(install / "assets" / "config.json", std::ios::binary) << c.text;
        const std::string report = temp("hostile-report.json");
        std::filesystem::remove(report);
        const Outcome o = program_run::run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
                                           " --headless --frames 5 --install-dir " + install.string() +
                                           " --data-dir " + temp("hostile-data") + " --report " + report);
        EXPECT_NE(o.exitCode, 0);
        EXPECT_LT(o.exitCode, 128) << "a signal: " << o.output.substr(0, 400);
        const auto doc = program_run::readJson(report);
        ASSERT_TRUE(doc.is_object()) << "no report: " << o.output.substr(0, 400);
        ASSERT_FALSE(doc["errors"].empty());
        EXPECT_NE(doc["errors"][0].get<std::string>().find(c.inError), std::string::npos) << doc.dump();
        std::filesystem::remove_all(install);
        std::filesystem::remove(report);
        std::filesystem::remove_all(temp("hostile-data"));
    }
}

TEST(KeyrushExecutable, WindowWithoutADisplayPointsAtHeadless) {
    const Outcome o = run("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find("--headless"), std::string::npos) << o.output;
}

} // namespace
