// The real program with the reference server on a free loopback port: the wheel spun from the
// bonus tab and paid into the saved record, the extra spin watched and paid, the countdown; the
// free-coins video and a video-priced song unlocked from the song list, each paying once.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/scenario/bonus/ReferenceServer.hpp"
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

namespace {

using program_run::readJson;
using program_run::run;

std::filesystem::path scratch(const std::string& name) {
    return program_run::scratch("kr-bonus", name);
}

program_run::Outcome runGame(const std::string& base, const std::string& args,
                             const std::filesystem::path& data) {
    return program_run::runKeyrush("--headless --service-base-url " + base + " --data-dir " + data.string() +
                                   " --switch SHOULD_SKIP_PRELOAD=true " + args);
}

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

// A loopback port nothing listens on: bound once to find it, then closed.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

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
            c.reachable ? server.url() : "http://127.0.0.1:" + std::to_string(closedPort());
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
