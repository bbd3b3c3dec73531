// Whole games run headless with a fixed seed, judged by the run report and the screenshots.
#include "platform/display/ImageFile.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome o;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return o;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        o.output += buf;
    }
    const int status = ::pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::filesystem::path scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("kr-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

Outcome runGame(const std::string& args, const std::string& dataDir) {
    return run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
               " --headless --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " + dataDir + " " + args);
}

// The serials a perfectly played pass sounds: every tile in order, each half row of it.
std::vector<std::string> expectedPass(const std::string& song) {
    const auto out = run(std::string(KEYRUSH_TOOL) + " tiles --config " + KEYRUSH_SOURCE_DIR +
                         "/assets/config.json --song \"" + song + "\" --instrument piano");
    EXPECT_EQ(out.exitCode, 0) << out.output;
    const auto doc = nlohmann::json::parse(out.output);
    std::vector<std::string> serials;
    for (const auto& tile : doc["tiles"]) {
        const double length = tile["length"].get<double>();
        for (double offset = 0.0; offset < length; offset += 0.5) {
            const auto slot = static_cast<int>(offset * 8);
            for (const auto& filed : tile["slots"]) {
                if (filed["slot"].get<int>() == slot) {
                    for (const auto& note : filed["notes"]) {
                        serials.push_back(note["serial"].get<std::string>());
                    }
                }
            }
        }
    }
    return serials;
}

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

TEST(GameScenario, AutoPlayedSongPlaysEveryNoteInOrderThroughTwoPassesWithASpeedUp) {
    const auto report = scratch("two-passes.json");
    const auto data = scratch("two-passes-data");
    const auto o =
        runGame("--size 192x256 --frames 5600 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true --report " +
                    report.string(),
                data.string());
    const auto doc = readJson(report);
    if (o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(doc["song"], "Ode to Joy");
    const auto pass = expectedPass("Ode to Joy");
    ASSERT_GT(pass.size(), 100u);
    const auto& notes = doc["notes"];
    ASSERT_GE(notes.size(), 2 * pass.size()) << "both passes were heard";
    for (std::size_t i = 0; i < 2 * pass.size(); ++i) {
        ASSERT_EQ(notes[i]["serial"].get<std::string>(), pass[i % pass.size()]) << "note " << i;
        if (i > 0) {
            EXPECT_GE(notes[i]["frame"].get<int>(), notes[i - 1]["frame"].get<int>());
        }
    }
    // The speed-up came between the last note of the first pass and the first of the second.
    ASSERT_GE(doc["speedUps"].size(), 1u);
    const int speedUpFrame = doc["speedUps"][0]["frame"].get<int>();
    EXPECT_GT(speedUpFrame, notes[pass.size() - 1]["frame"].get<int>());
    EXPECT_LT(speedUpFrame, notes[pass.size()]["frame"].get<int>());
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen"}));
    EXPECT_FALSE(doc.contains("games")) << "an auto-played game never fails";
    // Two completed passes: four stars; every coin tile of both bonus stages taken.
    EXPECT_EQ(doc["stars"], 4);
    EXPECT_EQ(doc["coins"], 12 + 24);
    EXPECT_GT(doc["score"].get<int>(), 0);
}

TEST(GameScenario, TouchOnTheStartTileStartsAndALetPassTileEndsTheGameInTheResults) {
    const auto script = scratch("start-and-miss.txt");
    {
        std::ofstream out(script);
        // The start tile: lane 0, one row above the bottom edge of the 4:3 screen, touched once
        // the samples have loaded and the game is open.
        out << "35 touch-begin 1 96 640\n36 touch-end 1 96 640\n";
    }
    const auto report = scratch("start-and-miss.json");
    const auto o = runGame("--size 768x1024 --frames 240 --seed 5 --script " + script.string() +
                               " --report " + report.string(),
                           scratch("start-and-miss-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.contains("games")) << doc.dump();
    ASSERT_EQ(doc["games"].size(), 1u);
    EXPECT_EQ(doc["games"][0]["score"], 0);
    EXPECT_EQ(doc["games"][0]["stars"], 0);
    // The first tile leaves the screen about 42 frames after the start, then the failure shows
    // for 0.9 s before the game ends.
    const int endFrame = doc["games"][0]["frame"].get<int>();
    EXPECT_GT(endFrame, 35 + 40 + 50);
    EXPECT_LT(endFrame, 35 + 50 + 60);
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen", "GameOverScreen"}));
    ASSERT_EQ(doc["results"].size(), 1u) << "the results booked the game once";
    EXPECT_EQ(doc["results"][0]["score"], 0);
    EXPECT_FALSE(doc.contains("notes")) << "nothing was pressed";
}

TEST(GameScenario, StartScreenAtPhoneSizeShowsTheStartTileAndTheBoard) {
    const auto shot = scratch("start.png");
    const auto report = scratch("start.json");
    // The game opens once its samples are loaded, well within half a second.
    const auto o = runGame("--size 1080x1920 --frames 31 --seed 1 --screenshot 30:" + shot.string() +
                               " --report " + report.string(),
                           scratch("start-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto img = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(img);
    auto pixel = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1080 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 3>{img->rgba[i], img->rgba[i + 1], img->rgba[i + 2]};
    };
    // The start tile on lane 0, one row above the bottom edge (a row is 341 units of 1.40625
    // pixels), beside its label: blue.
    const auto start = pixel(60, 1920 - static_cast<int>(341 * 1.40625) - 40);
    EXPECT_LT(start[0], 100);
    EXPECT_GT(start[2], 150);
    // An empty lane at the bottom: the warm paper (or one of its fine strips).
    const auto paper = pixel(1000, 1890);
    EXPECT_NEAR(paper[0], 0xE6, 12);
    EXPECT_NEAR(paper[1], 0xD7, 12);
    EXPECT_NEAR(paper[2], 0xD0, 12);
}

} // namespace
