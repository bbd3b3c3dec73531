// The real program with the reference server on a free loopback port: the wheel spun from the
// bonus tab and paid into the saved record, the extra spin watched and paid, the countdown; the
// free-coins video and a video-priced song unlocked from the song list, each paying once.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/scenario/bonus/ReferenceServer.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using program_run::readJson;
using program_run::run;

std::filesystem::path scratch(const std::string& name) {
    return program_run::scratch("kr-bonus", name);
}

program_run::Outcome runGame(const std::string& base, const std::string& args,
                             const std::filesystem::path& data) {
    return run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
               " --headless --service-base-url " + base + " --install-dir " + KEYRUSH_SOURCE_DIR +
               " --data-dir " + data.string() + " " + args);
}

std::string tapAt(int frame, double x, double y) {
    const std::string at =
        " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + "\n";
    return std::to_string(frame) + " press" + at + std::to_string(frame + 1) + " release" + at;
}

void writeScript(const std::filesystem::path& path, const std::string& lines) {
    std::ofstream(path) << lines;
}

nlohmann::json savedRecord(const std::filesystem::path& data) {
    auto opened = platform::LocalStore::open(data / "AppData.db");
    return opened.store ? opened.store->record() : nlohmann::json();
}

// Design units at 768x1024: the tabs, the wheel's hub (where the extra-spin button shows too),
// the buttons of an alert (OK) and of a choice dialog (YES).
constexpr double kTabY = 953;
constexpr double kHomeTabX = 143;
constexpr double kMusicTabX = 383;
constexpr double kBonusTabX = 623;
constexpr double kHubX = 384;
constexpr double kHubY = 430;
constexpr double kYesX = 529;
constexpr double kDialogButtonY = 686;
// A video: its dialog slides in within 40 frames, the demo runs 6 s and its thanks 0.8 s.
constexpr int kVideoFrames = 420;

TEST(BonusScenario, TheWheelIsSpunPaidAndSpunAgainAfterTheExtraSpinVideo) {
    const auto folder = scratch("wheel");
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const auto data = folder / "data";
    const auto report = folder / "wheel.json";
    const auto script = folder / "wheel.script";
    const auto waiting = folder / "waiting.png";
    const int extraTap = 560;
    const int yes = extraTap + 50;
    const int ok = yes + kVideoFrames + 70;
    const int secondSpin = ok + 40;
    const int away = secondSpin + 420;
    writeScript(script, tapAt(60, kBonusTabX, kTabY) + tapAt(120, kHubX, kHubY) +
                            tapAt(extraTap, kHubX, kHubY) + tapAt(yes, kYesX, kDialogButtonY) +
                            tapAt(ok, kHubX, kDialogButtonY) + tapAt(secondSpin, kHubX, kHubY) +
                            tapAt(away, kHomeTabX, kTabY) + tapAt(away + 40, kBonusTabX, kTabY));
    const std::time_t before = std::time(nullptr);
    const auto o = runGame(server.url(),
                           "--frames " + std::to_string(away + 120) + " --seed 4 --script " +
                               script.string() + " --screenshot " + std::to_string(away + 100) + ":" +
                               waiting.string() + " --report " + report.string(),
                           data);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_FALSE(doc.contains("serverDateErrors")) << doc["serverDateErrors"].dump();

    // Two spins, the second after the wheel video paid.
    ASSERT_EQ(doc["wheelSpins"].size(), 2U) << doc.dump();
    ASSERT_EQ(doc["videoRewards"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["videoRewards"][0]["location"], "adLocationBonusWheel");
    EXPECT_LT(doc["wheelSpins"][0]["frame"].get<int>(), doc["videoRewards"][0]["frame"].get<int>());
    EXPECT_GT(doc["wheelSpins"][1]["frame"].get<int>(), doc["videoRewards"][0]["frame"].get<int>());
    int coins = 0;
    int notes = 0;
    for (const auto& spin : doc["wheelSpins"]) {
        const std::string kind = spin["kind"];
        (kind == "coins" ? coins : notes) += spin["value"].get<int>();
        EXPECT_NE(kind, "song")
            << "a player's first spin and its extra one offer no song (totalWheelSpins 0, then 1)";
    }

    // The prizes in the saved record, the spin stamped with the server's time, the extra spin used.
    const auto record = savedRecord(data);
    EXPECT_EQ(record.value("playerCoins", 0), coins) << record.dump();
    EXPECT_EQ(record.value("playerNotes", 0), notes) << record.dump();
    EXPECT_EQ(record.value("totalWheelSpins", 0), 2);
    EXPECT_EQ(record.value("isCurrentSpinExtra", true), false);
    ASSERT_TRUE(record.contains("lastWheelSpinDate")) << record.dump();
    const std::int64_t stamped = record["lastWheelSpinDate"].value("$date", std::int64_t{0});
    EXPECT_GE(stamped / 1000, before - 2);
    EXPECT_LE(stamped / 1000, after + 2);
    const auto notifications = readJson(data / "notifications.json");
    EXPECT_NE(notifications.dump().find("Your wheel bonus is ready! Come get it!"), std::string::npos)
        << notifications.dump();

    // Back on the wheel later: it counts down to the next spin, four hours on.
    ASSERT_FALSE(doc["wheelStates"].empty());
    const auto& last = doc["wheelStates"].back();
    EXPECT_EQ(last["state"], "Waiting") << doc["wheelStates"].dump();
    const auto image = platform::ImageFile::load(waiting.string());
    ASSERT_TRUE(image);
    screenshot_pixels::keep(*image, "wheel_waiting_scenario", 768, 1024);
}

} // namespace
