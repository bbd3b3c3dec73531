// The real program with the reference server on a free loopback port: the wheel spun from the
// bonus tab and paid into the saved record, the extra spin watched and paid, the countdown; the
// free-coins video and the results' notes offer, each paying once where a second try must not.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/scenario/bonus/ReferenceServer.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

using program_run::readJson;
using program_run::run;

const program_run::ScratchFolder scratch("kr-bonus");
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_SKIP_PRELOAD=true"};

// The title screen comes first: with the preload shortcut a tap on its play button (600 units
// down, moved up by a 2.5th of a tall screen's extra height) opens home at this frame. Frames
// below count from there.
constexpr int kTitleFrames = 86;
std::string frameAt(int n) {
    return std::to_string(n + kTitleFrames);
}

std::string tapAt(int frame, double x, double y) {
    const std::string at =
        " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + "\n";
    return frameAt(frame) + " press" + at + frameAt(frame + 1) + " release" + at;
}

void writeScript(const std::filesystem::path& path, const std::string& lines, double extraHeight = 0.0) {
    const std::string play = " 384 " + std::to_string(600.0 - extraHeight / 2.5) + "\n";
    std::ofstream(path) << std::to_string(kTitleFrames - 1) + " press" + play + std::to_string(kTitleFrames) +
                               " release" + play + lines;
}

nlohmann::json savedRecord(const std::filesystem::path& data) {
    auto opened = platform::LocalStore::open(data / "AppData.db");
    return opened.store ? opened.store->record() : nlohmann::json();
}

// Design units at 768x1024: the tabs, the wheel's hub (where the extra-spin button shows too),
// the buttons of an alert (OK) and of a choice dialog (YES).
constexpr double kTabY = 953;
constexpr double kHomeTabX = 113;
constexpr double kMusicTabX = 293;
constexpr double kBonusTabX = 473;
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
                           "--frames " + frameAt(away + 120) + " --seed 4 --script " + script.string() +
                               " --screenshot " + frameAt(away + 100) + ":" + waiting.string() +
                               " --report " + report.string(),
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
    // The trusted date runs on the run's own clock (60 frames a second), which a headless run may outpace.
    EXPECT_LE(stamped / 1000, std::max<std::time_t>(after, before + (away + 120 + kTitleFrames) / 60) + 2);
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

// The top bar's free-coins button (beside the coins) and PLAY NOW, the results' menu button.
constexpr double kFreeCoinsX = 700;
constexpr double kFreeCoinsY = 62;
constexpr double kPlayNowX = 384;
constexpr double kPlayNowY = 638;
constexpr double kOkX = 384;
constexpr double kMenuX = 188;
constexpr double kResultsButtonsY = 892;
constexpr double kReplayX = 384;

// A dialog's white card where home shows only its background above PLAY NOW.
bool dialogShown(const platform::PixelImage& image) {
    const auto c = screenshot_pixels::at(image, 200, 560);
    return c.r > 250 && c.g > 250 && c.b > 250;
}

// The free-coins video pays once per allowance: the button then does nothing until a game scores
// over 100, which allows one more.
TEST(BonusScenario, TheFreeCoinsVideoPaysOnceAndAgainOnlyAfterAGameScoringOverAHundred) {
    const auto folder = scratch("free-coins");
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const auto data = folder / "data";
    const auto report = folder / "free.json";
    const auto script = folder / "free.script";
    const auto thanks = folder / "thanks.png";
    const auto secondTry = folder / "second-try.png";
    constexpr int kGranted = 100;
    // The button, YES, the 6 s demo, the thanks' OK; the button again; a game of 110 tiles (its
    // results at about 3820), home by the menu button, the button once more.
    constexpr int kFirst = 60;
    constexpr int kSecondTry = kFirst + 50 + kVideoFrames + 110;
    constexpr int kPlay = kSecondTry + 60;
    constexpr int kMenu = 4020;
    constexpr int kThird = kMenu + 80;
    constexpr int kEnd = kThird + 50 + kVideoFrames + 140;
    writeScript(script, tapAt(kFirst, kFreeCoinsX, kFreeCoinsY) + tapAt(kFirst + 50, kYesX, kDialogButtonY) +
                            tapAt(kFirst + 50 + kVideoFrames + 30, kOkX, kDialogButtonY) +
                            tapAt(kSecondTry, kFreeCoinsX, kFreeCoinsY) + tapAt(kPlay, kPlayNowX, kPlayNowY) +
                            tapAt(kMenu, kMenuX, kResultsButtonsY) + tapAt(kThird, kFreeCoinsX, kFreeCoinsY) +
                            tapAt(kThird + 50, kYesX, kDialogButtonY) +
                            tapAt(kThird + 50 + kVideoFrames + 30, kOkX, kDialogButtonY));
    const auto o = runGame(server.url(),
                           "--frames " + frameAt(kEnd) +
                               " --seed 3 --switch AMOUNT_OF_COINS=" + std::to_string(kGranted) +
                               " --switch SHOULD_AUTO_PLAY_GAME=true --switch AUTO_PLAY_TILES_BEFORE_END=110"
                               " --script " +
                               script.string() + " --screenshot " + frameAt(kFirst + 50 + kVideoFrames + 10) +
                               ":" + thanks.string() + " --screenshot " + frameAt(kSecondTry + 40) + ":" +
                               secondTry.string() + " --report " + report.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "HomeScreen", "PlayablePianoScreen",
                                                     "GameOverScreen", "HomeScreen"}))
        << doc["screens"].dump();

    // Two videos: the first, none on the second try, the third after the game.
    ASSERT_EQ(doc["videoRewards"].size(), 2U) << doc["videoRewards"].dump();
    for (const auto& video : doc["videoRewards"]) {
        EXPECT_EQ(video["location"], "adLocationFreeButton");
    }
    EXPECT_LT(doc["videoRewards"][0]["frame"].get<int>(), std::stoi(frameAt(kSecondTry)));
    EXPECT_GT(doc["videoRewards"][1]["frame"].get<int>(), std::stoi(frameAt(kThird)));
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const auto& results = doc["results"][0];
    EXPECT_LT(results["frame"].get<int>(), std::stoi(frameAt(kMenu)))
        << "the results came before the menu tap";
    EXPECT_GT(results["score"].get<int>(), 100);
    const int gameCoins = results["coins"].get<int>();
    EXPECT_EQ(results["playerCoins"], kGranted + 25 + gameCoins) << "one video paid before the game";
    EXPECT_EQ(savedRecord(data).value("playerCoins", 0), kGranted + 25 + gameCoins + 25);

    // The thanks on screen, then nothing asked on the second try.
    const auto thanksImage = platform::ImageFile::load(thanks.string());
    const auto secondImage = platform::ImageFile::load(secondTry.string());
    ASSERT_TRUE(thanksImage && secondImage);
    screenshot_pixels::keep(*thanksImage, "free_coins_thanks", 768, 1024);
    screenshot_pixels::keep(*secondImage, "free_coins_second_try", 768, 1024);
    EXPECT_TRUE(dialogShown(*thanksImage));
    EXPECT_FALSE(dialogShown(*secondImage));
}

// The results' notes offer comes in the slots of the interstitial cadence: the second counted
// game an interstitial, the fifth the offer (its video pays the notes once), the eighth an
// interstitial again, where a tap on the offer's YES pays nothing.
TEST(BonusScenario, TheResultsNotesOfferPaysOnceAndTheNextSlotIsAnInterstitial) {
    const auto folder = scratch("notes-offer");
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const auto data = folder / "data";
    const auto report = folder / "notes.json";
    const auto script = folder / "notes.script";
    const auto offer = folder / "offer.png";
    const auto interstitial = folder / "interstitial.png";
    // Nine games of 55 tiles (62 points) of the start song: the first a new best (not counted),
    // each next one from the results' replay button. A game's results come 1341 frames after PLAY
    // NOW, 1305 after a replay; an interstitial takes about 530 frames.
    constexpr int kPlay = 60;
    constexpr int kGames = 9;
    constexpr int kOfferGame = 6;
    std::vector<int> results; // the expected results frames
    std::string lines = tapAt(kPlay, kPlayNowX, kPlayNowY);
    int resultsAt = kPlay + 1341;
    for (int game = 1; game <= kGames; ++game) {
        results.push_back(resultsAt);
        if (game == kGames) {
            break;
        }
        int replay = resultsAt + 200;
        if (game == 3) {
            replay = resultsAt + 600; // the interstitial first
        } else if (game == kOfferGame) {
            lines += tapAt(resultsAt + 100, kYesX, kDialogButtonY) +
                     tapAt(resultsAt + 100 + kVideoFrames + 30, kOkX, kDialogButtonY);
            replay = resultsAt + 650;
        }
        lines += tapAt(replay, kReplayX, kResultsButtonsY);
        resultsAt = replay + 1305;
    }
    const int last = results.back();
    lines += tapAt(last + 100, kYesX, kDialogButtonY); // the offer's YES, were it there
    writeScript(script, lines);
    const auto o = runGame(server.url(),
                           "--frames " + frameAt(last + 200) +
                               " --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true"
                               " --switch AUTO_PLAY_TILES_BEFORE_END=55 --script " +
                               script.string() + " --screenshot " + frameAt(results[kOfferGame - 1] + 90) +
                               ":" + offer.string() + " --screenshot " + frameAt(last + 90) + ":" +
                               interstitial.string() + " --report " + report.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    ASSERT_EQ(doc["results"].size(), static_cast<std::size_t>(kGames)) << doc["results"].dump();
    for (int game = 1; game <= kGames; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        const auto& r = doc["results"][static_cast<std::size_t>(game - 1)];
        EXPECT_LE(r["frame"].get<int>(), std::stoi(frameAt(results[static_cast<std::size_t>(game - 1)])));
        EXPECT_GT(r["score"].get<int>(), 50);
        EXPECT_EQ(r["newBest"], game == 1);
    }

    // One video, from the offer, paying its notes once on top of what the games paid.
    ASSERT_EQ(doc["videoRewards"].size(), 1U) << doc["videoRewards"].dump();
    EXPECT_EQ(doc["videoRewards"][0]["location"], "adLocationGameOverNotes");
    EXPECT_GT(doc["videoRewards"][0]["frame"].get<int>(), std::stoi(frameAt(results[kOfferGame - 1])));
    int scores = 0;
    for (const auto& r : doc["results"]) {
        scores += r["score"].get<int>();
    }
    EXPECT_EQ(doc["results"].back()["playerNotes"], scores + 15);
    EXPECT_EQ(savedRecord(data).value("playerNotes", 0), scores + 15);

    // The offer's dialog on the sixth results; the ninth shows an advertisement instead.
    const auto offerImage = platform::ImageFile::load(offer.string());
    const auto adImage = platform::ImageFile::load(interstitial.string());
    ASSERT_TRUE(offerImage && adImage);
    screenshot_pixels::keep(*offerImage, "notes_offer", 768, 1024);
    screenshot_pixels::keep(*adImage, "notes_offer_next_slot", 768, 1024);
    EXPECT_TRUE(dialogShown(*offerImage));
    EXPECT_FALSE(dialogShown(*adImage));
    const auto dim = screenshot_pixels::at(*adImage, 384, 960);
    EXPECT_LT(dim.r + dim.g + dim.b, 3 * 80) << "the advertisement's dark backdrop";
}

} // namespace

namespace {

struct Size {
    int width;
    int height;
    [[nodiscard]] std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
    [[nodiscard]] double scale() const { return width / 768.0; }
    // The wheel's centre in pixels, laid out as the screen lays it out.
    [[nodiscard]] std::pair<double, double> hub() const {
        const double extra = height / scale() - 1024.0;
        const double top = -extra + 112.0;
        const double bottom = 830.0 - 65.0 - 16.0;
        const double centre = std::min((top + bottom) / 2.0, bottom - 306.0);
        return {384.0 * scale(), (centre + extra) * scale()};
    }
};

// A fresh saved record with these values, made by a first short start.
void seedRecord(const std::string& base, const std::filesystem::path& data, const nlohmann::json& values) {
    ASSERT_EQ(runGame(base, "--size 192x256 --frames 5", data).exitCode, 0);
    auto opened = platform::LocalStore::open(data / "AppData.db");
    ASSERT_TRUE(opened.store);
    for (const auto& [key, value] : values.items()) {
        opened.store->set(key, value);
    }
    ASSERT_TRUE(opened.store->save().ok());
}

// The segment colours of the disc, option 1 to 8, as drawn at full opacity.
constexpr std::array<screenshot_pixels::Rgb, 8> kSegments{{{0xFF, 0xB8, 0xAC},
                                                           {0xFF, 0xF4, 0xE4},
                                                           {0xFF, 0xE0, 0x8A},
                                                           {0xE6, 0xDC, 0xFF},
                                                           {0xFF, 0xC7, 0xA8},
                                                           {0xFF, 0xF4, 0xE4},
                                                           {0xD9, 0xCC, 0xFF},
                                                           {0xFF, 0xE9, 0xB8}}};

class WheelScreenshots : public ::testing::TestWithParam<Size> {};

// Ready, spinning and paid with each kind of prize (a fourth spin, so the wheel holds songs), on
// runs of several seeds until each kind has been paid; every paid wheel rests on its option.
TEST_P(WheelScreenshots, ReadySpinningAndPaidWithEachKindOfPrize) {
    const Size size = GetParam();
    const auto folder = scratch("shots-" + size.text());
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const auto [hubX, hubY] = size.hub();
    const double s = size.scale();
    std::set<std::string> kinds;
    for (int seed = 1; seed <= 24 && kinds.size() < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto data = folder / ("data-" + std::to_string(seed));
        seedRecord(server.url(), data, {{"totalWheelSpins", 3}, {"isCurrentSpinExtra", true}});
        const auto report = folder / "run.json";
        const auto script = folder / "run.script";
        const auto ready = folder / "ready.png";
        const auto spinning = folder / "spinning.png";
        const auto paid = folder / "paid.png";
        const double hubDesignY = hubY / s - (size.height / s - 1024.0);
        writeScript(script, tapAt(60, kBonusTabX, kTabY) + tapAt(120, kHubX, hubDesignY),
                    size.height / s - 1024.0);
        const auto o = runGame(server.url(),
                               "--size " + size.text() + " --frames " + frameAt(515) + " --seed " +
                                   std::to_string(seed) + " --script " + script.string() + " --screenshot " +
                                   frameAt(110) + ":" + ready.string() + " --screenshot " + frameAt(200) +
                                   ":" + spinning.string() + " --screenshot " + frameAt(510) + ":" +
                                   paid.string() + " --report " + report.string(),
                               data);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        const auto doc = readJson(report);
        ASSERT_TRUE(doc.is_object()) << o.output;
        ASSERT_EQ(doc["wheelSpins"].size(), 1U) << doc.dump();
        const auto& spin = doc["wheelSpins"][0];
        const std::string kind = spin["kind"];
        const int option = spin["option"].get<int>();
        const auto paidImage = platform::ImageFile::load(paid.string());
        ASSERT_TRUE(paidImage);
        // The paid option's segment is under the pointer (between the hub and the option's label).
        const auto under =
            screenshot_pixels::at(*paidImage, static_cast<int>(hubX), static_cast<int>(hubY - 95 * s));
        EXPECT_TRUE(screenshot_pixels::near(under, kSegments.at(static_cast<std::size_t>(option - 1)), 24))
            << "option " << option << " under the pointer, found " << int(under.r) << "," << int(under.g)
            << "," << int(under.b);
        if (kinds.insert(kind).second) {
            screenshot_pixels::keep(*paidImage, "wheel_paid_" + kind, size.width, size.height);
        }
        if (seed == 1) {
            const auto readyImage = platform::ImageFile::load(ready.string());
            const auto spinningImage = platform::ImageFile::load(spinning.string());
            ASSERT_TRUE(readyImage && spinningImage);
            screenshot_pixels::keep(*readyImage, "wheel_ready", size.width, size.height);
            screenshot_pixels::keep(*spinningImage, "wheel_spinning", size.width, size.height);
            // Ready at full strength: the hub's coral ring.
            EXPECT_TRUE(screenshot_pixels::near(
                screenshot_pixels::at(*readyImage, static_cast<int>(hubX), static_cast<int>(hubY - 55.7 * s)),
                {0xFF, 0x6B, 0x5B}, 30));
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"coins", "notes", "song"}));
}

TEST_P(WheelScreenshots, WaitingAndWithoutConnection) {
    const Size size = GetParam();
    const auto folder = scratch("states-" + size.text());
    bonus_scenario::ReferenceServer server(folder / "server");
    ASSERT_GT(server.port(), 0) << server.startLog();
    const auto [hubX, hubY] = size.hub();
    const auto script = folder / "tab.script";
    writeScript(script, tapAt(60, kBonusTabX, kTabY), size.height / size.scale() - 1024.0);
    struct Case {
        const char* name;
        bool reachable;
        const char* state;
    };
    for (const Case c : {Case{"waiting", true, "Waiting"}, Case{"no_connection", false, "NoConnection"}}) {
        SCOPED_TRACE(c.name);
        const auto data = folder / (std::string("data-") + c.name);
        const std::int64_t anHourAgo = (static_cast<std::int64_t>(std::time(nullptr)) - 3600) * 1000;
        seedRecord(server.url(), data,
                   {{"lastWheelSpinDate", {{"$date", anHourAgo}}}, {"totalWheelSpins", 1}});
        const auto report = folder / "run.json";
        const auto shot = folder / (std::string(c.name) + ".png");
        const std::string base =
            c.reachable ? server.url() : "http://127.0.0.1:" + std::to_string(loopback::closedPort());
        const auto o = runGame(base,
                               "--size " + size.text() + " --frames " + frameAt(200) + " --seed 2 --script " +
                                   script.string() + " --screenshot " + frameAt(190) + ":" + shot.string() +
                                   " --report " + report.string(),
                               data);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        const auto doc = readJson(report);
        ASSERT_TRUE(doc.is_object()) << o.output;
        ASSERT_FALSE(doc["wheelStates"].empty()) << doc.dump();
        EXPECT_EQ(doc["wheelStates"].back()["state"], c.state);
        const auto image = platform::ImageFile::load(shot.string());
        ASSERT_TRUE(image);
        screenshot_pixels::keep(*image, std::string("wheel_") + c.name, size.width, size.height);
        // Dimmed: the hub's coral ring is paler than at full strength.
        const auto ring = screenshot_pixels::at(*image, static_cast<int>(hubX),
                                                static_cast<int>(hubY - 55.7 * size.scale()));
        EXPECT_FALSE(screenshot_pixels::near(ring, {0xFF, 0x6B, 0x5B}, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WheelScreenshots, ::testing::Values(Size{768, 1024}, Size{1080, 1920}),
                         [](const auto& p) { return p.param.text(); });

} // namespace
