/*
 * Checks how AdManager picks a network for each ad and how it turns network events into the game's
 * three video hooks. The rotation is tested with hand-made adapters that log their position, and
 * whole load, show and end cycles with the four network adapters over desktop SDK layers. In those
 * cycles time moves through advance(), and an ad stays open until the test ends it through the
 * presenter. Each test calls start() before it adds networks, because start() resets the
 * singletons and builds a new game.
 */
#include "framework/natives/ads/AdManager.hpp"
#include "framework/Core.hpp"
#include "framework/natives/ads/AdColonyAdapter.hpp"
#include "framework/natives/ads/AdmobLegacyAdapter.hpp"
#include "framework/natives/ads/ApplovinAdapter.hpp"
#include "framework/natives/ads/ChartboostAdapter.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/ads/AdNetworkSdks.hpp"
#include "platform/core/Clock.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/Random.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <gtest/gtest.h>

namespace halcyon {
namespace {

// The application object's three video hooks, in the order they came.
class RecordingGame : public Game {
public:
    using Game::Game;
    void onRewardedVideoDidShow() override { hooks.emplace_back("show"); }
    void onRewardedVideoDidFinish() override { hooks.emplace_back("finish"); }
    void onRewardedVideoDidCancel() override { hooks.emplace_back("cancel"); }
    std::vector<std::string> hooks;
};

// Plays every ad until the test says how it ended.
class ScriptedPresenter : public platform::AdPresenter {
public:
    void present(const std::string& network, platform::AdKind kind, std::function<void(bool)> done) override {
        shown.push_back(network + (kind == platform::AdKind::Interstitial ? ":interstitial" : ":video"));
        // Stored instead of called, so the ad counts as showing until end() runs; another
        // present() before that would replace the callback.
        pending = std::move(done);
    }
    void end(bool watchedToEnd) {
        // The callback is moved out and the slot emptied before the call, so an ad presented from
        // inside it is kept rather than wiped afterwards. The explicit null is needed because a
        // moved-from std::function has no specified content.
        auto done = std::move(pending);
        pending = nullptr;
        // A fatal assertion returns from this helper only; the calling test carries on.
        ASSERT_TRUE(done) << "no ad is showing";
        done(watchedToEnd);
    }
    std::vector<std::string> shown;
    std::function<void(bool)> pending;
};

// An adapter that always holds what the test gives it and records where ads were shown.
class HoldingAdapter : public AdNetworkAdapter {
public:
    // The log is held by reference and shared by the adapters of one test, so the caller's vector
    // must live for as long as ads can still be shown.
    HoldingAdapter(std::string name, std::vector<int>& log, int position, bool interstitials)
        : AdNetworkAdapter(std::move(name))
        , log_(log)
        , position_(position) {
        // Nothing in this class clears the two flags, so a show leaves the adapter ready for its
        // next turn and the log gives the bare rotation order.
        hasInterstitial = interstitials;
        hasRewardedVideo = true;
    }
    void showInterstitial() override { log_.push_back(position_); }
    void showRewardedVideo() override { log_.push_back(position_); }

private:
    std::vector<int>& log_;
    int position_;
};

class AdManagerTest : public ::testing::Test {
protected:
    // Begins a case from nothing and may be called again within one test. The runtime version
    // decides the platform the manager sees: "AND 33" stands for Android, the default for a
    // desktop.
    void start(const std::string& runtimeVersion = "SDL 2.26.5") {
        // Comes before the new game is built, so the manager and networks of an earlier case do
        // not carry over.
        SingletonRegistry::instance().resetAll();
        stage_ = std::make_shared<platform::Stage>();
        CoreContext context;
        context.stage = stage_;
        context.osDescription = "Linux 6.1.0 x86_64";
        context.runtimeVersion = runtimeVersion;
        game_ = std::make_shared<RecordingGame>(std::move(context));
    }
    void TearDown() override {
        game_.reset();
        SingletonRegistry::instance().resetAll();
    }

    // The four networks in their configured order, over desktop SDK layers.
    void addDesktopNetworks(double fillRate = 1.0) {
        // The order of these calls fixes the indexes used by the tests: Chartboost 0, Admob 1,
        // Applovin 2, AdColony 3.
        auto& manager = AdManager::getInstance();
        // Each call builds a separate network, but all of them share the fixture's timers, random
        // source and presenter, so one advance() serves the loads of all four.
        const auto network = [&](const char* name) {
            auto n = std::make_shared<platform::DesktopAdNetwork>(
                name, platform::DesktopAdNetwork::Settings{fillRate, 100}, timers_, random_, presenter_);
            return n;
        };
        manager.addNetwork(std::make_shared<ChartboostAdapter>(
            "cb", "sig", platform::makeDesktopChartboost(network("Chartboost"))));
        manager.addNetwork(std::make_shared<AdmobLegacyAdapter>(
            "am", "am-int", "am-rv", platform::makeDesktopAdmob(network("Admob"))));
        manager.addNetwork(
            std::make_shared<ApplovinAdapter>("key", platform::makeDesktopApplovin(network("Applovin"))));
        manager.addNetwork(std::make_shared<AdColonyAdapter>(
            "ac", "zone", platform::makeDesktopAdColony(network("AdColony"))));
    }

    void advance(std::int64_t ms) {
        // The clock takes seconds, so 200 ms becomes 0.2. It has to move before step(), which runs
        // the timers against this clock.
        clock_.advance(static_cast<double>(ms) / 1000.0);
        timers_.step();
    }

    // Must stay declared before timers_, which is constructed from it.
    platform::VirtualClock clock_;
    platform::TimerScheduler timers_{clock_};
    platform::Random random_{7};
    std::shared_ptr<ScriptedPresenter> presenter_ = std::make_shared<ScriptedPresenter>();
    std::shared_ptr<platform::Stage> stage_;
    std::shared_ptr<RecordingGame> game_;
};

TEST_F(AdManagerTest, InterstitialsRotateFromTheSecondNetworkAndFallBackToTheFirstHolder) {
    start();
    std::vector<int> shownAt;
    auto& manager = AdManager::getInstance();
    // Position 3 gets no interstitial, which forces the fallback once in every round of four
    // calls.
    for (int i = 0; i < 4; ++i) {
        manager.addNetwork(std::make_shared<HoldingAdapter>("n" + std::to_string(i), shownAt, i, i != 3));
    }
    for (int i = 0; i < 8; ++i) {
        manager.showInterstitial();
    }
    // Calls one and two show positions 1 and 2. The third reaches 3, which holds nothing, and
    // falls back to the first holder, 0. The fourth is the regular turn of 0, hence the two zeros
    // in a row.
    EXPECT_EQ(shownAt, (std::vector<int>{1, 2, 0, 0, 1, 2, 0, 0}));
}

TEST_F(AdManagerTest, RewardedVideosRotateFromTheFirstNetworkAndSkipApplovinOnAndroid) {
    // On Android the turn of position 2 passes straight to 3, so a round has three shows instead
    // of four.
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {{"SDL 2.26.5", {0, 1, 2, 3, 0, 1}},
                                                                         {"AND 33", {0, 1, 3, 0, 1, 3}}};
    for (const auto& [runtime, expected] : cases) {
        start(runtime);
        std::vector<int> shownAt;
        auto& manager = AdManager::getInstance();
        const char* names[] = {"Chartboost", "Admob", "Applovin", "AdColony"};
        for (int i = 0; i < 4; ++i) {
            manager.addNetwork(std::make_shared<HoldingAdapter>(names[i], shownAt, i, true));
        }
        for (int i = 0; i < 6; ++i) {
            manager.showRewardedVideo();
        }
        EXPECT_EQ(shownAt, expected) << runtime;
    }
}

TEST_F(AdManagerTest, WithNoVideoAnywhereNothingIsShownAndNoHookIsCalled) {
    start();
    addDesktopNetworks(0.0); // every load comes back empty
    auto& manager = AdManager::getInstance();
    manager.cacheRewardedVideo();
    advance(200);
    EXPECT_FALSE(manager.hasCachedRewardedVideo());
    // With nothing to show the manager must stay idle: no ad would ever end to clear
    // isShowingVideo again.
    manager.showRewardedVideo();
    EXPECT_FALSE(manager.isShowingVideo);
    EXPECT_TRUE(presenter_->shown.empty());
    EXPECT_TRUE(game_->hooks.empty());
}

// Every network, watched to the end and closed early: exactly one of show-then-finish or cancel.
TEST_F(AdManagerTest, EachNetworkReportsOneOutcomePerVideo) {
    struct Case {
        int position;
        const char* network;
        bool watched;
        std::vector<std::string> hooks;
    };
    const std::vector<Case> cases = {
        {0, "Chartboost", true, {"show", "finish"}}, {0, "Chartboost", false, {"cancel"}},
        {1, "Admob", true, {"show", "finish"}},      {1, "Admob", false, {"cancel"}},
        {2, "Applovin", true, {"show", "finish"}},   {2, "Applovin", false, {"cancel"}},
        {3, "AdColony", true, {"show", "finish"}},   {3, "AdColony", false, {"cancel"}},
    };
    for (const auto& c : cases) {
        start();
        // The presenter outlives the cases and must be emptied by hand, while the hooks start
        // empty with each new game.
        presenter_->shown.clear();
        addDesktopNetworks();
        auto& manager = AdManager::getInstance();
        manager.cacheRewardedVideo();
        advance(200);
        ASSERT_TRUE(manager.hasCachedRewardedVideo());
        // Only the network under test keeps its video, so the rotation must fall to it.
        for (const auto& network : manager.networks()) {
            if (network->networkName != c.network) {
                network->hasRewardedVideo = false;
            }
        }
        manager.showRewardedVideo();
        ASSERT_EQ(presenter_->shown, std::vector<std::string>{std::string(c.network) + ":video"});
        EXPECT_TRUE(manager.isShowingVideo);
        presenter_->end(c.watched);
        // Closing early gives a cancel with no show before it, so the opening of a video is not
        // reported as a show by itself.
        EXPECT_EQ(game_->hooks, c.hooks) << c.network << (c.watched ? " watched" : " closed early");
        EXPECT_FALSE(manager.isShowingVideo);
        EXPECT_FALSE(manager.isVideoNotificationPending);
        // The video is used up whether it was watched or closed early.
        EXPECT_FALSE(manager.networks()[static_cast<std::size_t>(c.position)]->hasRewardedVideo);
    }
}

TEST_F(AdManagerTest, LateAndRepeatedEventsNeverPayTwiceOrFinishWithoutAShow) {
    start();
    std::vector<int> unused;
    auto adapter = std::make_shared<HoldingAdapter>("Chartboost", unused, 0, false);
    auto& manager = AdManager::getInstance();
    manager.addNetwork(adapter);

    adapter->onVideoCompleted(); // a finish before anything started
    EXPECT_TRUE(game_->hooks.empty());

    // The adapter only logs this show, so the events below are sent by hand. Five of them must
    // shrink to two hooks.
    manager.showRewardedVideo();
    adapter->onVideoShowed();
    adapter->onVideoShowed();
    adapter->onVideoCancelled(); // the dismissal after the reward
    adapter->onVideoCompleted();
    adapter->onVideoCompleted();
    EXPECT_EQ(game_->hooks, (std::vector<std::string>{"show", "finish"}));
}

TEST_F(AdManagerTest, InterstitialsAreShownByTheDesktopNetworksAndCachedAgain) {
    start();
    addDesktopNetworks();
    auto& manager = AdManager::getInstance();
    manager.cacheInterstitial();
    advance(200);
    EXPECT_TRUE(manager.networks()[0]->hasInterstitial);
    EXPECT_FALSE(manager.networks()[3]->hasInterstitial); // AdColony has no interstitials
    manager.showInterstitial();
    // Chartboost holds an interstitial too, but the first turn belongs to index 1, so Admob shows.
    ASSERT_EQ(presenter_->shown, std::vector<std::string>{"Admob:interstitial"});
    presenter_->end(true);
    // A shown interstitial is used up; the flag returns only after another cache call and time for
    // the load.
    EXPECT_FALSE(manager.networks()[1]->hasInterstitial);
    manager.cacheInterstitial();
    advance(200);
    EXPECT_TRUE(manager.networks()[1]->hasInterstitial);
    EXPECT_TRUE(game_->hooks.empty());
}

} // namespace
} // namespace halcyon
