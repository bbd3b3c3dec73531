// The program on desktop set-ups: frame rates, window shapes, dialogs over the game, run headless
// (and, where a window is needed, in a real one under a virtual display) and judged by the report
// and the screenshots.
#include "platform/display/ImageFile.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using program_run::Outcome;
using program_run::readJson;
using program_run::run;

std::filesystem::path scratch(const std::string& name) {
    return program_run::scratch("kr-desktop", name);
}

Outcome runGame(const std::string& args, const std::string& dataDir) {
    return run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
               " --headless --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " + dataDir + " " + args);
}

bool haveVirtualDisplay() {
    return run("command -v xvfb-run").exitCode == 0;
}

// The real window on a virtual display of its own; `env` goes before the program.
Outcome runWindow(const std::string& env, const std::string& args, const std::string& dataDir) {
    return run("LSAN_OPTIONS=detect_leaks=0 " + env + " xvfb-run -a -s '-screen 0 1920x1200x24' " +
               std::string(KEYRUSH_EXECUTABLE) + " --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " +
               dataDir + " " + args);
}

bool needsDevelopmentBuild(const Outcome& o) {
    return o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos;
}

// An auto-played game's notes: (serial, milliseconds after the first note).
struct HeardNote {
    std::string serial;
    double sinceFirstMs;
};

std::vector<HeardNote> heardNotes(const nlohmann::json& report) {
    std::vector<HeardNote> notes;
    if (!report.contains("notes") || report["notes"].empty()) {
        return notes;
    }
    const double first = report["notes"][0]["timeMs"].get<double>();
    for (const auto& n : report["notes"]) {
        notes.push_back({n["serial"].get<std::string>(), n["timeMs"].get<double>() - first});
    }
    return notes;
}

TEST(DesktopScenario, NotesSoundAtTheSameTimesAtThirtySixtyAndOneHundredTwentyFramesASecond) {
    // 15 seconds of an auto-played game: the first pass of the start song, with its speed-up
    // frames still to come, so the tile speed per frame decides every time.
    std::vector<std::vector<HeardNote>> runs;
    for (const int fps : {30, 60, 120}) {
        const auto report = scratch("fps" + std::to_string(fps) + ".json");
        const auto o = runGame("--size 192x256 --seed 3 --fps " + std::to_string(fps) + " --frames " +
                                   std::to_string(15 * fps) +
                                   " --switch SHOULD_AUTO_PLAY_GAME=true --report " + report.string(),
                               scratch("fps" + std::to_string(fps) + "-data").string());
        if (needsDevelopmentBuild(o)) {
            GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
        }
        ASSERT_EQ(o.exitCode, 0) << o.output;
        runs.push_back(heardNotes(readJson(report)));
        ASSERT_GT(runs.back().size(), 50u) << fps << " fps: most of the song was heard";
    }
    const auto& reference = runs[1];
    for (std::size_t r : {0u, 2u}) {
        const std::size_t n = std::min(runs[r].size(), reference.size());
        ASSERT_GE(n + 2, reference.size()) << "as many notes within 15 s";
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(runs[r][i].serial, reference[i].serial) << "note " << i;
            // One sample of 44.1 kHz is 0.023 ms.
            ASSERT_NEAR(runs[r][i].sinceFirstMs, reference[i].sinceFirstMs, 0.05)
                << "note " << i << " at " << (r == 0 ? 30 : 120) << " fps against 60 fps";
        }
    }
}

TEST(DesktopScenario, TheSoftwareRenderersWindowIsPacedToTheFrameRate) {
    if (!haveVirtualDisplay()) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    // SDL's software renderer says its present waits for the display and returns at once.
    const auto report = scratch("software-window.json");
    const auto o = runWindow("SDL_RENDER_DRIVER=software", "--frames 600 --report " + report.string(),
                             scratch("software-window-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.contains("framePacing")) << doc.dump();
    const auto& pacing = doc["framePacing"];
    EXPECT_EQ(doc["renderer"].get<std::string>().rfind("software", 0), 0u) << doc["renderer"];
    const double seconds = pacing["intervals"].get<double>() * pacing["meanMs"].get<double>() / 1000.0;
    EXPECT_GE(seconds, 9.5) << pacing.dump();
    EXPECT_NEAR(pacing["medianMs"].get<double>(), 1000.0 / 60.0, 1.0) << pacing.dump();
}

} // namespace
