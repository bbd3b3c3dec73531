// The settings screen in the real program, run headless against the reference server on a
// free loopback port: two data directories as two installations sharing one identity (copied
// as README says), the first's progress earned in a game, uploaded and restored on the second,
// an operator's gift fetched from the settings and granted once only, and screenshots for
// people to look at.
#include "platform/display/ImageFile.hpp"
#include "platform/ext/DesktopIdentity.hpp"
#include "platform/net/ServiceAddresses.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/server/ServerTestSupport.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using keyrush::server::testing::RunningServer;
using keyrush::server::testing::StorageKind;
using keyrush::server::testing::TempDir;
using program_run::run;

const program_run::ScratchFolder scratch("kr-settings");

nlohmann::ordered_json shippedConfig() {
    std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    return nlohmann::ordered_json::parse(in);
}

// Where a person finds the pictures of the last run.
fs::path keptScreenshot(const std::string& name) {
    const auto dir = fs::current_path() / "screenshots";
    fs::create_directories(dir);
    return dir / name;
}

// The title screen comes first: with the preload shortcut its piano has slid in by frame 61, and
// a tap on its play button leads on at frame TITLE_FRAMES. The frames below count from there.
constexpr int TITLE_FRAMES = 86;
const char* const kSkipPreload = "--switch SHOULD_SKIP_PRELOAD=true ";

// Frame n after the title screen.
std::string at(int n) {
    return std::to_string(n + TITLE_FRAMES);
}

// The title's play button sits 600 units down, moved up by a 2.5th of a tall screen's extra height.
std::string titleTap(double extraHeight) {
    const std::string where = " 384 " + std::to_string(600.0 - extraHeight / 2.5) + "\n";
    return std::to_string(TITLE_FRAMES - 1) + " press" + where + std::to_string(TITLE_FRAMES) + " release" +
           where;
}

std::string tapAt(int frame, double x, double y) {
    frame += TITLE_FRAMES;
    return std::to_string(frame) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The list moved by `by` (negative: up) over 50 frames, slowly enough that it stays put.
std::string dragAt(int frame, double fromY, double by) {
    frame += TITLE_FRAMES;
    std::string s = std::to_string(frame) + " press 384 " + std::to_string(fromY) + "\n";
    for (int i = 1; i <= 8; ++i) {
        s += std::to_string(frame + 4 * i) + " move 384 " + std::to_string(fromY + by * i / 8.0) + "\n";
    }
    for (int i = 1; i <= 3; ++i) {
        s += std::to_string(frame + 32 + 5 * i) + " move 384 " + std::to_string(fromY + by) + "\n";
    }
    return s + std::to_string(frame + 50) + " release 384 " + std::to_string(fromY + by) + "\n";
}

nlohmann::json savedRecord(const fs::path& data) {
    auto opened = platform::LocalStore::open(data / "AppData.db");
    return opened.store->record();
}

void setRecord(const fs::path& data, const nlohmann::json& values) {
    auto opened = platform::LocalStore::open(data / "AppData.db");
    for (const auto& [key, value] : values.items()) {
        opened.store->set(key, value);
    }
    ASSERT_TRUE(opened.store->save().ok());
}

// Design units of the 768 x 1024 window: the tab bar's tabs, a row's button (row from the
// list's top) and an alert's OK.
constexpr double kTabY = 955;
constexpr double kMusicTabX = 293;
constexpr double kSettingsTabX = 653;
constexpr double kButtonX = 624;
constexpr double kAlertOkY = 640;
double buttonY(int row, double moved = 0.0) {
    return 126.0 + 136.0 * row + 86.0 + 8.0 + moved;
}

class SettingsScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const auto config = shippedConfig();
        auto settings = keyrush::server::testing::testSettings(StorageKind::Sqlite, serverDir_);
        settings.applicationId =
            platform::ServiceAddresses::backendKey(config["settings"]["backendlessApplicationId"]);
        settings.restKey =
            platform::ServiceAddresses::backendKey(config["settings"]["backendlessRESTAPIKey"]);
        server_ = std::make_unique<RunningServer>(settings);
        base_ = "http://127.0.0.1:" + std::to_string(server_->port());
    }

    program_run::Outcome runGame(const fs::path& data, const std::string& args,
                                 const std::string& base = {}) const {
        static const program_run::HeadlessGame game{.options = kSkipPreload};
        return game(base.empty() ? base_ : base, args, data);
    }
    // A first short start makes the record; these values then stand for earlier play, and an
    // interrupted game gets the next start to its results, whose menu button leads to the menus.
    void seed(const fs::path& data, nlohmann::json values, int seed) {
        fs::remove_all(data);
        // Offline (nothing listens on port 1), so that the values below are what the next start
        // uploads; each installation with a seed of its own, so with a player id of its own.
        ASSERT_EQ(
            runGame(data, "--size 192x256 --frames 5 --seed " + std::to_string(seed), "http://127.0.0.1:1")
                .exitCode,
            0);
        values["recGameScore"] = 1;
        setRecord(data, values);
    }
    program_run::Outcome grant(const std::string& device, int coins) {
        return run(std::string(KEYRUSH_SERVER_BINARY) + " grant --device " + device + " --coins " +
                   std::to_string(coins) + " --data-dir " + (serverDir_.path() / "data").string());
    }
    [[nodiscard]] std::optional<nlohmann::json> serverCopy(const fs::path& data) {
        const auto user = server_->storage().findUserByLogin(platform::DesktopIdentity::loadOrCreate(data));
        if (!user || !user->data) {
            return std::nullopt;
        }
        return nlohmann::json::parse(*user->data);
    }

    TempDir serverDir_;
    std::unique_ptr<RunningServer> server_;
    std::string base_;
};

TEST_F(SettingsScenario, SecondInstallationRestoresTheFirstsProgressAndAGiftIsGrantedOnce) {
    // The first installation earns its progress in a game: auto-play through 300 tiles, whose
    // five stars unlock a star song at the results; that unlock uploads the record.
    const auto first = scratch("first");
    fs::remove_all(first);
    const auto report = scratch("first-report.json");
    const auto played =
        runGame(first, "--size 768x1024 --frames 9100 --switch SHOULD_START_IN_GAME=true "
                       "--switch SHOULD_AUTO_PLAY_GAME=true --switch AUTO_PLAY_TILES_BEFORE_END=300 "
                       "--report " +
                           report.string());
    if (played.exitCode != 0 && played.output.find("debug switches are fixed") != std::string::npos) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const auto doc = program_run::readJson(report);
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const auto& result = doc["results"][0];
    const std::string unlocked = result.value("unlockedSong", "");
    ASSERT_FALSE(unlocked.empty()) << "the game's stars unlock a song: " << result.dump();

    const auto firstRecord = savedRecord(first);
    EXPECT_EQ(firstRecord.at("totalPlayerNotes"), result.at("score")) << "the notes earned are the score";
    EXPECT_EQ(firstRecord.at("playerCoins"), result.at("coins"));
    EXPECT_EQ(firstRecord.at("totalGamesPlayed"), 1);
    const auto uploaded = serverCopy(first);
    ASSERT_TRUE(uploaded) << "the first installation uploads its record";
    for (const char* key : {"playerCoins", "playerNotes", "totalPlayerNotes", "totalPlayerCoins",
                            "totalGamesPlayed", "songStatuses", "deviceId"}) {
        EXPECT_EQ(uploaded->at(key), firstRecord.at(key))
            << key << ": what was earned, uploaded after the unlock";
    }
    EXPECT_NE(uploaded->at("songStatuses").get<std::string>().find(unlocked), std::string::npos);
    const std::string device = firstRecord.at("deviceId");

    // The operator grants the first's player id a gift.
    const auto granted = grant(device, 500);
    ASSERT_EQ(granted.exitCode, 0) << granted.output;

    // The second installation, started once on its own (offline, a player id of its own), then
    // given the first's identity file as README says.
    const auto second = scratch("second");
    fs::remove_all(second);
    ASSERT_EQ(runGame(second, "--size 192x256 --frames 5 --seed 2", "http://127.0.0.1:1").exitCode, 0);
    fs::copy_file(first / platform::DesktopIdentity::FILE_NAME, second / platform::DesktopIdentity::FILE_NAME,
                  fs::copy_options::overwrite_existing);
    const auto before = savedRecord(second);
    ASSERT_NE(before.at("deviceId"), device);
    ASSERT_LT(before.value("totalPlayerNotes", 0), firstRecord.at("totalPlayerNotes").get<int>());

    const double moved = -480.0;
    // From the title screen to home, then the settings tab.
    std::string script = titleTap(0.0) + tapAt(320, kSettingsTabX, kTabY);
    script += dragAt(400, 800, moved);
    script += tapAt(500, kButtonX, buttonY(8, moved)); // restore
    script += tapAt(600, 384, kAlertOkY);              // OK
    script += dragAt(640, 300, -moved);
    script += tapAt(740, kButtonX, buttonY(0)); // version, once
    script += tapAt(760, kButtonX, buttonY(0)); // twice: the gift
    script += tapAt(860, 384, kAlertOkY);       // OK
    script += tapAt(900, kMusicTabX, kTabY) + tapAt(1000, kSettingsTabX, kTabY);
    script += tapAt(1100, kButtonX, buttonY(0)) + tapAt(1120, kButtonX, buttonY(0)); // again: nothing new
    const auto scriptFile = scratch("second.script");
    std::ofstream(scriptFile) << script;
    const auto restored = keptScreenshot("settings-restored-768x1024.png");
    const auto success = keptScreenshot("settings-gift-success-768x1024.png");
    const auto refused = keptScreenshot("settings-gift-again-768x1024.png");
    const auto secondReport = scratch("second-report.json");
    const auto o =
        runGame(second, "--size 768x1024 --frames " + at(1220) + " --report " + secondReport.string() +
                            " --script " + scriptFile.string() + " --screenshot " + at(590) + ":" +
                            restored.string() + " --screenshot " + at(850) + ":" + success.string() +
                            " --screenshot " + at(1200) + ":" + refused.string());
    ASSERT_EQ(o.exitCode, 0) << o.output;

    // Straight from the title to the menus: the second installation never played.
    EXPECT_EQ(program_run::readJson(secondReport)["screens"],
              nlohmann::json::array({"PreloadScreen", "HomeScreen"}));

    const auto after = savedRecord(second);
    EXPECT_EQ(after.at("deviceId"), device) << "the restored progress brings its player id";
    for (const char* key :
         {"totalPlayerNotes", "playerNotes", "totalGamesPlayed", "songStatuses", "deviceId"}) {
        EXPECT_EQ(after.at(key), uploaded->at(key)) << key << ": the first's progress, restored";
    }
    EXPECT_EQ(after.at("playerCoins"), uploaded->at("playerCoins").get<int>() + 500)
        << "the gift, granted once";
    EXPECT_EQ(after.at("totalPlayerCoins"), uploaded->at("totalPlayerCoins").get<int>() + 500);
    EXPECT_EQ(after.at("lastGiftId"), 1);
    EXPECT_EQ(serverCopy(first), uploaded) << "the second installation never uploaded over the first's copy";
}

// Where the results' apology and its menu button are, by window size (design units); the
// dialogs move up by two thirds of the height a tall window adds above the design area.
struct ShotSize {
    int width;
    int height;
    double okY;
    double menuY;
};

class SettingsScreenshots : public SettingsScenario, public ::testing::WithParamInterface<ShotSize> {};

TEST_P(SettingsScreenshots, EveryRowKindTheStatisticsAndTheGiftsSuccess) {
    const auto [w, h, okY, menuY] = GetParam();
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const double s = w / 768.0;
    const double extra = h / s - 1024.0;
    const double dialogUp = extra / 1.5;
    const auto data = scratch("shots-" + size);
    seed(data, {{"playerCoins", 120}, {"totalGamesPlayed", 7}, {"totalWheelSpins", 2}}, 3);
    const std::string device = savedRecord(data).at("deviceId");
    ASSERT_EQ(grant(device, 250).exitCode, 0);

    const double rowsUp = -extra; // the list moves up by the extra height
    std::string script =
        titleTap(extra) + tapAt(60, 384, okY) + tapAt(200, 188, menuY) + tapAt(320, kSettingsTabX, kTabY);
    script += tapAt(440, kButtonX, buttonY(1, rowsUp));   // statistics
    script += tapAt(500, 384, 854 - dialogUp);            // its OK
    script += tapAt(560, kButtonX, buttonY(0, rowsUp));   // version
    script += tapAt(580, kButtonX, buttonY(0, rowsUp));   // the gift
    script += tapAt(700, 384, kAlertOkY - dialogUp + 40); // OK
    script += dragAt(760, 800, -480);
    const auto scriptFile = scratch("shots-" + size + ".script");
    std::ofstream(scriptFile) << script;
    const auto top = keptScreenshot("settings-top-" + size + ".png");
    const auto stats = keptScreenshot("settings-statistics-" + size + ".png");
    const auto success = keptScreenshot("settings-gift-success-" + size + ".png");
    const auto bottom = keptScreenshot("settings-bottom-" + size + ".png");
    const auto o =
        runGame(data, "--size " + size + " --frames " + at(840) + " --script " + scriptFile.string() +
                          " --screenshot " + at(420) + ":" + top.string() + " --screenshot " + at(480) + ":" +
                          stats.string() + " --screenshot " + at(680) + ":" + success.string() +
                          " --screenshot " + at(830) + ":" + bottom.string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(savedRecord(data).at("playerCoins"), 370) << "the gift's 250 coins";

    using screenshot_pixels::Rgb;
    const auto px = [&](double x, double y) {
        return platform::Point{x * s, (y + extra) * s};
    };
    const Rgb coral{0xFF, 0x6F, 0x61};
    // The statistics card's coral band across its top.
    const auto statsImage = platform::ImageFile::load(stats.string());
    ASSERT_TRUE(statsImage);
    EXPECT_GT(screenshot_pixels::countNear(*statsImage, px(120, 150 - dialogUp), px(650, 160 - dialogUp),
                                           coral, 40),
              200)
        << stats;
    // The gift's highlighted count on the alert.
    const auto successImage = platform::ImageFile::load(success.string());
    ASSERT_TRUE(successImage);
    EXPECT_GT(screenshot_pixels::countNear(*successImage, px(200, 460 - dialogUp), px(560, 510 - dialogUp),
                                           coral, 60),
              30)
        << success;
    // Every row's button on the list: coral faces down the button column.
    const auto topImage = platform::ImageFile::load(top.string());
    ASSERT_TRUE(topImage);
    EXPECT_GT(screenshot_pixels::countNear(*topImage, px(540, buttonY(1, rowsUp) - 10),
                                           px(700, buttonY(1, rowsUp) + 10), coral, 40),
              500)
        << top;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsScreenshots,
                         ::testing::Values(ShotSize{768, 1024, 688, 892}, ShotSize{1080, 1920, 459, 721}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

} // namespace
