// The program from its start on the home screen, with a trusted-date endpoint of the test's own
// on a free loopback port (and the same start with nothing answering there).
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/DateServer.hpp"
#include "tests/support/ProgramRun.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using program_run::readJson;
using program_run::run;

const program_run::ScratchFolder scratch("kr-home");
// The game with every service at a base of the test's (the date endpoint and the connection test
// among them), in a time zone nine hours east of UTC.
const program_run::HeadlessGame runGame{.environment = "TZ=JST-9"};

// The title screen comes first: with the preload shortcut its piano has slid in by frame 61,
// and a tap on its play button opens home at frame TITLE_FRAMES. The button sits 600 units down,
// moved up by a 2.5th of the extra height of a tall screen.
constexpr int TITLE_FRAMES = 86;
const char* const kSkipPreload = "--switch SHOULD_SKIP_PRELOAD=true ";
std::string titleTap(double playY = 600.0) {
    const std::string at = " 384 " + std::to_string(playY) + "\n";
    return std::to_string(TITLE_FRAMES - 1) + " press" + at + std::to_string(TITLE_FRAMES) + " release" + at;
}
// The frame of the home screen's frame n in a run that opened it as the first screen.
std::string at(int n) {
    return std::to_string(n + TITLE_FRAMES);
}

using program_run::writeScript;

// 2026-12-24 10:00:30 at nine hours east of UTC.
constexpr std::int64_t kServerDateMs = 1798074030000LL;

struct Rgb {
    int r, g, b;
};
Rgb pixel(const platform::PixelImage& image, double x, double y) {
    const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
        4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}
bool isCoral(Rgb c) {
    return c.r > 0xE8 && c.g > 0x50 && c.g < 0xA0 && c.b > 0x40 && c.b < 0x80;
}

TEST(HomeScenario, TheDailyRewardIsClaimedThenAGameFromHomeAndTheResultsLeadHomeAgain) {
    date_server::DateServer server;
    const auto data = scratch("road-data");
    const auto report = scratch("road.json");
    const auto script = scratch("road.script");
    // The reward's button (by then "GET IT!"), PLAY NOW, then the results' menu button.
    writeScript(script, titleTap() + at(240) + " press 620 840\n" + at(241) + " release 620 840\n" + at(320) +
                            " press 384 638\n" + at(321) + " release 384 638\n" + at(2100) +
                            " press 188 892\n" + at(2101) + " release 188 892\n");
    const auto o =
        runGame(server.url(""),
                "--frames " + at(2200) + " --seed 3 " + kSkipPreload +
                    "--switch SHOULD_AUTO_PLAY_GAME=true "
                    "--switch AUTO_PLAY_TILES_BEFORE_END=40 --switch AMOUNT_OF_COINS=500 --script " +
                    script.string() + " --report " + report.string(),
                data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "HomeScreen", "PlayablePianoScreen",
                                                     "GameOverScreen", "HomeScreen"}))
        << doc["screens"].dump();
    // The first fetch at start is closed by the one of entering home, often before it is sent.
    EXPECT_GE(server.dateRequests, 1);
    EXPECT_EQ(server.aliveRequests, 0) << "no failure, so no connection test";
    ASSERT_FALSE(doc["serverDates"].empty());
    EXPECT_EQ(doc["serverDates"][0]["date"], kServerDateMs) << "read in the device's time zone";
    EXPECT_FALSE(doc.contains("serverDateErrors"));

    // The reward of 50 coins on top of the 500 granted, before the game's own coins.
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const int gameCoins = doc["results"][0]["coins"].get<int>();
    EXPECT_EQ(doc["results"][0]["playerCoins"], 550 + gameCoins);

    auto opened = platform::LocalStore::open(data / "AppData.db");
    ASSERT_TRUE(opened.store);
    const auto record = opened.store->record();
    EXPECT_EQ(record.value("playerCoins", 0), 550 + gameCoins) << record.dump();
    ASSERT_TRUE(record.contains("lastBonusDate")) << record.dump();
    const std::int64_t stamped = record["lastBonusDate"].value("$date", std::int64_t{0}); // kept as a date
    // The trusted date to the second, a few seconds of the run after the answer.
    EXPECT_GE(stamped, kServerDateMs);
    EXPECT_LE(stamped, kServerDateMs + 10000);
    EXPECT_EQ(stamped % 1000, 0);
    const auto notifications = readJson(data / "notifications.json");
    EXPECT_NE(
        notifications.dump().find("Your daily bonus is ready! Come get it and play your favourite songs."),
        std::string::npos)
        << notifications.dump();
}

TEST(HomeScenario, WithNothingAnsweringTheDailyRewardSaysNoInternetAndNothingElseFails) {
    const auto data = scratch("offline-data");
    const auto report = scratch("offline.json");
    const auto shot = scratch("offline.png");
    const int port = loopback::closedPort();
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(port);
    const auto script = scratch("offline.script");
    writeScript(script, titleTap());
    const auto o =
        runGame(nowhere,
                "--frames " + at(240) + " --seed 3 " + kSkipPreload + "--script " + script.string() +
                    " --screenshot " + at(230) + ":" + shot.string() + " --report " + report.string(),
                data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "HomeScreen"}));
    EXPECT_FALSE(doc["serverDateErrors"].empty());
    EXPECT_FALSE(doc.contains("serverDates"));
    EXPECT_EQ(doc["dailyRewardButton"], "NO INTERNET!");
    // The words, whole, where the button would be, on the card's white, with no pill behind them.
    const auto image = platform::ImageFile::load(shot);
    ASSERT_TRUE(image);
    int left = 768;
    int right = 0;
    for (int x = 470; x < 744; ++x) {
        for (int y = 820; y < 860; ++y) {
            const auto c = pixel(*image, x, y);
            if (c.r + c.g + c.b < 3 * 0xA0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(right - left, 140) << "the label's letters, " << left << " to " << right;
    EXPECT_GT(left, 480) << "inside the row";
    EXPECT_LT(right, 736) << "inside the row";
    EXPECT_FALSE(isCoral(pixel(*image, 700, 830))) << "no button pill behind the label";
}

TEST(HomeScenario, QuittingAGameFromThePauseDialogGoesHome) {
    date_server::DateServer server;
    const auto data = scratch("quit-data");
    const auto report = scratch("quit.json");
    const auto script = scratch("quit.script");
    const auto shot = scratch("quit.png");
    // Escape pauses the game; QUIT is the pause dialog's third button.
    writeScript(script, "200 key ESCAPE\n280 press 384 718\n281 release 384 718\n");
    const auto o = runGame(
        server.url(""),
        "--frames 400 --seed 3 --switch SHOULD_START_IN_GAME=true --switch SHOULD_AUTO_PLAY_GAME=true "
        "--script " +
            script.string() + " --screenshot 390:" + shot.string() + " --report " + report.string(),
        data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen", "HomeScreen"}));
    // After the one-second white fade: the home screen's PLAY NOW.
    const auto image = platform::ImageFile::load(shot);
    ASSERT_TRUE(image);
    EXPECT_TRUE(isCoral(pixel(*image, 580, 670)));
}

// The home screen at both rest positions, on a 4:3 and a tall 9:16 screen.
TEST(HomeScenario, ScreenshotsAtBothPositionsAndSizes) {
    date_server::DateServer server;
    for (const auto& [size, scale] :
         {std::pair{std::string("768x1024"), 1.0}, std::pair{std::string("1080x1920"), 1080.0 / 768.0}}) {
        SCOPED_TRACE(size);
        const auto data = scratch("shots-data-" + size);
        const auto script = scratch("shots.script");
        const auto top = scratch("home-top-" + size + ".png");
        const auto bottom = scratch("home-bottom-" + size + ".png");
        // A drag from the rows' area up by far more than a third of the page's travel.
        const double extraHeight = 768.0 * (scale == 1.0 ? 1024.0 / 768.0 : 1920.0 / 1080.0) - 1024.0;
        writeScript(script, titleTap(600.0 - extraHeight / 2.5) + at(100) + " press 60 740\n" + at(102) +
                                " move 60 600\n" + at(104) + " move 60 400\n" + at(106) + " move 60 200\n" +
                                at(108) + " release 60 200\n");
        const auto o = runGame(server.url(""),
                               "--size " + size + " --frames " + at(160) + " --seed 2 " + kSkipPreload +
                                   "--script " + script.string() + " --screenshot " + at(90) + ":" +
                                   top.string() + " --screenshot " + at(150) + ":" + bottom.string(),
                               data);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        const auto topImage = platform::ImageFile::load(top);
        const auto bottomImage = platform::ImageFile::load(bottom);
        ASSERT_TRUE(topImage && bottomImage);
        // At the top the page starts at the screen's top edge whatever its height, so design
        // units map to pixels by the scale alone. PLAY NOW's pill (clear of its letters):
        EXPECT_TRUE(isCoral(pixel(*topImage, 580 * scale, 670 * scale)));
        // The ranking row's OPEN button once the page rests at the bottom, where at the top
        // there was only background.
        EXPECT_FALSE(isCoral(pixel(*topImage, 690 * scale, 748 * scale)));
        EXPECT_TRUE(isCoral(pixel(*bottomImage, 690 * scale, 748 * scale)));
        // The play button has faded out: a row's white card shows where it was.
        const auto faded = pixel(*bottomImage, 580 * scale, 700 * scale);
        EXPECT_GT(faded.r + faded.g + faded.b, 3 * 0xF0) << faded.r << " " << faded.g << " " << faded.b;
        // The title's dark letters are gone too.
        int dark = 0;
        for (int x = 240; x < 530; ++x) {
            const auto t = pixel(*topImage, x * scale, 512 * scale);
            const auto b = pixel(*bottomImage, x * scale, 512 * scale);
            dark += (t.r + t.g + t.b < 300 ? 1 : 0) - (b.r + b.g + b.b < 300 ? 1 : 0);
        }
        EXPECT_GT(dark, 20) << "the title reads at the top and not at the bottom";
    }
}

} // namespace
