// The menus' whole road on the real program with the reference server on a free loopback port:
// coins granted at start, the daily reward claimed on the home screen, a coin-priced song bought
// from the music tab and played by auto-play, the results, their menu button home. Then the same
// start and the same taps with the server gone: the daily reward says "NO INTERNET!" and the rest
// of the road still works.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/scenario/bonus/ReferenceServer.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace {

using program_run::readJson;
using program_run::run;
using screenshot_pixels::Rgb;

const program_run::ScratchFolder scratch("kr-road");

// The title screen comes first: with the preload shortcut a tap on its play button opens home
// at this frame. Frames below count from there.
constexpr int kTitleFrames = 86;
std::string frameAt(int n) {
    return std::to_string(n + kTitleFrames);
}
std::string tapAt(int frame, double x, double y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return frameAt(frame) + " press" + at + frameAt(frame + 1) + " release" + at;
}

// Design units at 768x1024: the daily reward's button, the music tab, the third row's button of
// the song list (Frere Jacques, 150 coins), the results' menu button, PLAY NOW's pill.
constexpr double kRewardX = 620;
constexpr double kRewardY = 840;
constexpr double kMusicTabX = 293;
constexpr double kTabY = 953;
constexpr double kRowButtonX = 628;
constexpr double kFrereButtonY = 126.0 + 136.0 * 2 + 86.0;
constexpr double kMenuX = 188;
constexpr double kMenuY = 892;
constexpr const char* kBoughtSong = "Frere Jacques";
constexpr int kGranted = 500;
constexpr int kReward = 50;
constexpr int kPrice = 150;

// Home frames of the road: the reward, the tab, the purchase, the play tap, the results' menu.
constexpr int kClaim = 240;
constexpr int kTab = 320;
constexpr int kBuy = 400;
constexpr int kPlay = 480;
constexpr int kMenu = 1700;
constexpr int kEnd = 1800;

struct Road {
    std::filesystem::path data;
    program_run::Outcome outcome;
    nlohmann::json report;
    nlohmann::json record;
    std::optional<platform::PixelImage> beforeClaim;
    std::optional<platform::PixelImage> afterClaim;
    std::optional<platform::PixelImage> bought;
    std::optional<platform::PixelImage> home;
};

Road travel(const std::string& base, const std::string& name) {
    const auto folder = scratch(name);
    std::filesystem::create_directories(folder);
    const auto data = folder / "data";
    const auto script = folder / "road.script";
    const auto report = folder / "road.json";
    std::ofstream(script) << "85 press 384 600\n86 release 384 600\n" + tapAt(kClaim, kRewardX, kRewardY) +
                                 tapAt(kTab, kMusicTabX, kTabY) + tapAt(kBuy, kRowButtonX, kFrereButtonY) +
                                 tapAt(kPlay, kRowButtonX, kFrereButtonY) + tapAt(kMenu, kMenuX, kMenuY);
    const auto shot = [&](const char* what) {
        return folder / (std::string(what) + ".png");
    };
    Road road;
    road.data = data;
    road.outcome =
        run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
            " --headless --size 768x1024 --service-base-url " + base + " --install-dir " +
            KEYRUSH_SOURCE_DIR + " --data-dir " + data.string() +
            " --switch SHOULD_SKIP_PRELOAD=true --switch SHOULD_AUTO_PLAY_GAME=true"
            " --switch AUTO_PLAY_TILES_BEFORE_END=40 --switch AMOUNT_OF_COINS=" +
            std::to_string(kGranted) + " --seed 3 --frames " + frameAt(kEnd) + " --script " +
            script.string() + " --report " + report.string() + " --screenshot " + frameAt(kClaim - 10) + ":" +
            shot("before").string() + " --screenshot " + frameAt(kClaim + 60) + ":" + shot("after").string() +
            " --screenshot " + frameAt(kBuy + 40) + ":" + shot("bought").string() + " --screenshot " +
            frameAt(kEnd - 10) + ":" + shot("home").string());
    road.report = readJson(report);
    if (auto opened = platform::LocalStore::open(data / "AppData.db"); opened.store) {
        road.record = opened.store->record();
    }
    road.beforeClaim = platform::ImageFile::load(shot("before").string());
    road.afterClaim = platform::ImageFile::load(shot("after").string());
    road.bought = platform::ImageFile::load(shot("bought").string());
    road.home = platform::ImageFile::load(shot("home").string());
    return road;
}

nlohmann::json songStatus(const nlohmann::json& record, const std::string& song) {
    const auto statuses = nlohmann::json::parse(record.value("songStatuses", std::string("{}")));
    return statuses.contains(song) ? statuses[song] : nlohmann::json(nullptr);
}

int countNear(const platform::PixelImage& image, double x, double y, Rgb colour) {
    return screenshot_pixels::countNear(image, {x - 4, y - 4}, {x + 4, y + 4}, colour, 24);
}
constexpr Rgb kCoral{0xFF, 0x6F, 0x61};
constexpr Rgb kRewardYellow{0xF6, 0xC2, 0x26};
constexpr int kAll = 64;

// What both roads share once the reward is settled: the song bought for its price, played to its
// results, its record saved, and home again with PLAY NOW.
void expectTheRestOfTheRoad(const Road& road, int coinsBeforePurchase) {
    const auto& doc = road.report;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "HomeScreen", "PlayablePianoScreen",
                                                     "GameOverScreen", "HomeScreen"}))
        << doc["screens"].dump();
    ASSERT_EQ(doc["games"].size(), 1U) << doc.dump();
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const auto& results = doc["results"][0];
    EXPECT_GT(doc["games"][0]["frame"].get<int>(), kPlay + kTitleFrames)
        << "the game came after the play tap";
    EXPECT_GT(results["score"].get<int>(), 40) << "the bought song was played by auto-play";
    EXPECT_EQ(results["playerCoins"], coinsBeforePurchase - kPrice + results["coins"].get<int>());

    const auto& record = road.record;
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record.value("playerCoins", -1), results["playerCoins"].get<int>()) << record.dump();
    EXPECT_EQ(record["selectedSongName"], kBoughtSong);
    const auto status = songStatus(record, kBoughtSong);
    ASSERT_TRUE(status.is_object()) << record.dump();
    EXPECT_EQ(status["unlocked"], true);
    EXPECT_EQ(status["bestScore"], results["score"]);

    ASSERT_TRUE(road.bought && road.home);
    EXPECT_GE(countNear(*road.bought, 710, kFrereButtonY, kCoral), kAll * 3 / 4)
        << "the bought row shows PLAY, fully opaque";
    // PLAY NOW's pill runs from coral to orange.
    int pill = 0;
    for (int y = 666; y < 674; ++y) {
        for (int x = 576; x < 584; ++x) {
            const auto c = screenshot_pixels::at(*road.home, x, y);
            pill += c.r > 0xE8 && c.g > 0x50 && c.g < 0xA0 && c.b > 0x40 && c.b < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GE(pill, kAll * 3 / 4) << "home again: PLAY NOW";
}

TEST(ServerRoad, TheRewardIsClaimedASongBoughtAndPlayedAndTheResultsLeadHome) {
    const auto folder = scratch("online");
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const std::time_t before = std::time(nullptr);
    const Road road = travel(server.url(), "online-run");
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(road.outcome.exitCode, 0) << road.outcome.output;
    ASSERT_TRUE(road.report.is_object()) << road.outcome.output;
    EXPECT_FALSE(road.report.contains("serverDateErrors")) << road.report["serverDateErrors"].dump();
    ASSERT_FALSE(road.report["serverDates"].empty());
    expectTheRestOfTheRoad(road, kGranted + kReward);

    // The reward: paid once, stamped with the server's date to the second, the reminder set.
    const auto& record = road.record;
    ASSERT_TRUE(record.contains("lastBonusDate")) << record.dump();
    const std::int64_t stamped = record["lastBonusDate"].value("$date", std::int64_t{0});
    EXPECT_EQ(stamped % 1000, 0);
    EXPECT_GE(stamped / 1000, before - 2);
    // The trusted date runs on the run's own clock (60 frames a second), which a headless run may outpace.
    EXPECT_LE(stamped / 1000, std::max<std::time_t>(after, before + (kClaim + kTitleFrames) / 60) + 2);
    const auto notifications = readJson(road.data / "notifications.json");
    EXPECT_NE(
        notifications.dump().find("Your daily bonus is ready! Come get it and play your favourite songs."),
        std::string::npos)
        << notifications.dump();

    // GET IT! on its yellow pill before the tap, the countdown's grey one after it.
    ASSERT_TRUE(road.beforeClaim && road.afterClaim);
    screenshot_pixels::keep(*road.afterClaim, "road_reward_claimed", 768, 1024);
    screenshot_pixels::keep(*road.bought, "road_song_bought", 768, 1024);
    screenshot_pixels::keep(*road.home, "road_home_again", 768, 1024);
    EXPECT_GE(countNear(*road.beforeClaim, 685, 822, kRewardYellow), kAll * 3 / 4);
    EXPECT_EQ(countNear(*road.afterClaim, 685, 822, kRewardYellow), 0);
    EXPECT_NE(road.report["dailyRewardButton"], "GET IT!");
    EXPECT_NE(road.report["dailyRewardButton"], "NO INTERNET!");
}

TEST(ServerRoad, WithTheServerStoppedTheRewardSaysNoInternetAndTheRestOfTheRoadWorks) {
    const auto folder = scratch("offline");
    std::string url;
    {
        bonus_scenario::ReferenceServer server(folder / "server");
        ASSERT_GT(server.port(), 0) << server.startLog();
        url = server.url();
    } // stopped: its port answers no more
    const Road road = travel(url, "offline-run");
    ASSERT_EQ(road.outcome.exitCode, 0) << road.outcome.output;
    ASSERT_TRUE(road.report.is_object()) << road.outcome.output;
    EXPECT_FALSE(road.report["serverDateErrors"].empty());
    EXPECT_FALSE(road.report.contains("serverDates"));
    EXPECT_EQ(road.report["dailyRewardButton"], "NO INTERNET!");
    // The tap on the reward's place paid nothing.
    expectTheRestOfTheRoad(road, kGranted);
    EXPECT_TRUE(road.record.value("lastBonusDate", nlohmann::json()).is_null()) << road.record.dump();
    EXPECT_EQ(road.outcome.output.find("error"), std::string::npos) << road.outcome.output;

    // The words where the button would be, and no pill behind them.
    ASSERT_TRUE(road.beforeClaim);
    screenshot_pixels::keep(*road.beforeClaim, "road_no_internet", 768, 1024);
    EXPECT_EQ(countNear(*road.beforeClaim, 685, 822, kRewardYellow), 0);
    int dark = 0;
    for (int x = 480; x < 736; ++x) {
        for (int y = 820; y < 860; ++y) {
            const auto c = screenshot_pixels::at(*road.beforeClaim, x, y);
            dark += c.r + c.g + c.b < 3 * 0xA0 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 150) << "the label's letters";
}

} // namespace
