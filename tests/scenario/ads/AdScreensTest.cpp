// Ads as a player meets them on the desktop: the demo networks fill, the mediation shows
// a full-screen demo, and closing it early or watching it through reaches the game's hooks.
#include "framework/Core.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/ads/AdmobLegacyAdapter.hpp"
#include "framework/natives/ads/ChartboostAdapter.hpp"
#include "framework/natives/ads/DemoAdPresenter.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/app/AppRunner.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/time/Random.hpp"
#include "platform/time/TimerScheduler.hpp"

#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace halcyon {
namespace {

namespace fs = std::filesystem;

// Plays each ad through a real frame loop without a window and checks two things: which
// rewarded-video hooks the game receives, and what a screenshot shows. The run helper wires the
// runner, timers, presenter, networks and game together, asks for the ad at frame 30 and returns
// the hooks in call order. The tests compare that whole list, so a missing, extra or misplaced
// hook fails. Singletons outlive a single test, so the registry is reset before and after each
// one, and again inside the helper.
class RecordingGame : public Game {
public:
    using Game::Game;
    void onRewardedVideoDidShow() override { hooks.emplace_back("show"); }
    void onRewardedVideoDidFinish() override { hooks.emplace_back("finish"); }
    void onRewardedVideoDidCancel() override { hooks.emplace_back("cancel"); }
    std::vector<std::string> hooks;
};

using Pixel = screenshot_pixels::Rgb;
using screenshot_pixels::at;

class AdScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonRegistry::instance().resetAll();
        // The process id and the test name keep runs at the same time, and tests in one run, out
        // of each other's files.
        dir = fs::temp_directory_path() / ("keyrush-ads-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        SingletonRegistry::instance().resetAll();
        fs::remove_all(dir);
    }

    // Runs the program's loop headless with the two demo networks; `show` is called at frame 30.
    std::vector<std::string> run(const std::vector<std::string>& extra, const std::function<void()>& show,
                                 int frames) {
        std::vector<std::string> args = {"--headless", "--size", "1080x1920", "--frames",
                                         std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto options = platform::AppOptions::parse(args);
        platform::AppRunner runner(options);
        platform::TimerScheduler timers(runner.clock());
        // The scheduler lives on this stack frame, so the shared pointer gets a deleter that does
        // nothing; a normal one would delete a local variable.
        auto timerPtr = std::shared_ptr<platform::TimerScheduler>(&timers, [](platform::TimerScheduler*) {});
        runner.frameLoop().add(platform::FramePhase::Completions, [&](double) { timers.step(); });
        CoreContext context;
        context.stage = runner.stagePtr();
        context.timers = timerPtr;
        context.frameLoop = &runner.frameLoop();
        context.osDescription = "Linux 6.1.0 x86_64";
        auto game = std::make_shared<RecordingGame>(std::move(context));
        runner.stage().addChild(game);
        runner.stage().setBackgroundColor(0xE6D7D0);

        platform::Random random(3);
        // The presenter is told how long a frame lasts, 1/30 s with --fps 30, so a demo's length
        // follows the run's frame rate and not the wall clock.
        auto presenter = std::make_shared<DemoAdPresenter>(
            runner.stagePtr(), [fps = options.fps] { return 1.0 / static_cast<double>(fps); });
        // Both networks share one timer scheduler, one random source and one presenter; the first
        // two are locals of this function.
        const auto network = [&](const char* name) {
            return std::make_shared<platform::DesktopAdNetwork>(
                name, platform::DesktopAdNetwork::Settings{1.0, 200}, timers, random, presenter);
        };
        auto& ads = AdManager::getInstance();
        ads.addNetwork(std::make_shared<ChartboostAdapter>(
            "cb", "sig", platform::makeDesktopChartboost(network("Chartboost"))));
        ads.addNetwork(std::make_shared<AdmobLegacyAdapter>("am", "int", "rv",
                                                            platform::makeDesktopAdmob(network("Admob"))));
        // Both kinds are requested before the loop starts, which leaves the frames up to 30 for
        // the networks to fill them.
        ads.cacheInterstitial();
        ads.cacheRewardedVideo();
        runner.frameLoop().add(platform::FramePhase::Tasks, [&](double) {
            if (runner.frame() == 30) {
                show();
            }
        });
        EXPECT_EQ(runner.run(), 0);
        auto hooks = game->hooks;
        // Reset here, while the runner, timers and random source still exist; TearDown comes only
        // after these locals are gone.
        SingletonRegistry::instance().resetAll();
        return hooks;
    }

    fs::path dir;
};

TEST_F(AdScreensTest, ARewardedVideoWatchedThroughPaysAndLooksLikeAnAd) {
    const auto shot = dir / "video.png";
    const auto hooks = run(
        {"--screenshot", "150:" + shot.string()}, [] { AdManager::getInstance().showRewardedVideo(); }, 500);
    EXPECT_EQ(hooks, (std::vector<std::string>{"show", "finish"}));
    const auto image = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(image);
    // The stage background E6D7D0 adds up to 230 + 215 + 208 = 653, so a sum under 120 cannot be
    // the bare stage.
    const Pixel corner = at(*image, 20, 1900);
    EXPECT_LT(corner.r + corner.g + corner.b, 120); // the dark backdrop covers the whole screen
    const Pixel nearTop = at(*image, 540, 300);
    EXPECT_LT(nearTop.r + nearTop.g + nearTop.b, 120);
    const Pixel lowPanel = at(*image, 100, 960 + 200); // the coral end of the demo's sky
    EXPECT_GT(lowPanel.r, 180);
    // Red alone would not tell the panel from the stage background, whose red is 230; its red
    // exceeds its blue by only 22, so it fails here.
    EXPECT_GT(lowPanel.r, lowPanel.b + 40);
    // Copied out of the test's folder, which TearDown deletes; overwriting lets a later run
    // replace the picture.
    fs::copy_file(shot, fs::temp_directory_path() / "keyrush-ad-video.png",
                  fs::copy_options::overwrite_existing);
}

TEST_F(AdScreensTest, AVideoLastsItsSecondsAtThirtyFramesASecond) {
    // 6 s of video and 0.8 s of thanks from frame 30: done by frame 30 + 6.8 x 30 = 234.
    const auto hooks = run(
        {"--fps", "30"}, [] { AdManager::getInstance().showRewardedVideo(); }, 250);
    EXPECT_EQ(hooks, (std::vector<std::string>{"show", "finish"}));
}

// The tap at 704, -277 lies 64 units in from the right edge at 768 and 64 below the visible top at
// -341. It comes 90 frames after the show, while the video still runs.
TEST_F(AdScreensTest, ClosingARewardedVideoEarlyCancelsIt) {
    // The close button, top right of the visible screen (design units; 1080x1920 shows 341 units above 0).
    std::ofstream(dir / "close.txt") << "120 press 704 -277\n121 release 704 -277\n";
    const auto hooks = run(
        {"--script", (dir / "close.txt").string()}, [] { AdManager::getInstance().showRewardedVideo(); },
        200);
    EXPECT_EQ(hooks, std::vector<std::string>{"cancel"});
}

TEST_F(AdScreensTest, AnInterstitialShowsItsCountdownAndPaysNothing) {
    const auto shot = dir / "interstitial.png";
    const auto hooks = run(
        {"--screenshot", "90:" + shot.string()}, [] { AdManager::getInstance().showInterstitial(); }, 700);
    // The recorded hooks are all for rewarded videos, so an interstitial must leave the list
    // empty.
    EXPECT_TRUE(hooks.empty());
    const auto image = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(image);
    const Pixel corner = at(*image, 20, 1900);
    EXPECT_LT(corner.r + corner.g + corner.b, 120);
    fs::copy_file(shot, fs::temp_directory_path() / "keyrush-ad-interstitial.png",
                  fs::copy_options::overwrite_existing);
}

} // namespace
} // namespace halcyon
