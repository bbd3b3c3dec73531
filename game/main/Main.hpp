#pragma once

#include "framework/DebugSwitches.hpp"
#include "framework/templates/Game.hpp"
#include "game/bonus/BonusEnvironment.hpp"
#include "game/config/AdLocations.hpp"
#include "game/home/HomeEnvironment.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/results/ResultsEnvironment.hpp"
#include "game/rewards/VideoRewards.hpp"
#include "game/titlescreen/PreloadEnvironment.hpp"

#include "platform/time/Random.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace platform {
class Clock;
class HttpClient;
} // namespace platform

namespace keyrush {

class GameServices;
class BonusScreen;
class HomeScreen;

// The game's application object: configures the framework, prepares the start song and opens
// the game screen (or the results of a game a revive video interrupted), and answers the hooks
// the rest of the program raises.
class Main : public halcyon::Game,
             public GameEnvironment,
             public ResultsEnvironment,
             public HomeEnvironment,
             public PreloadEnvironment,
             public BonusEnvironment {
public:
    static constexpr const char* AD_LOCATION_GAME = AdLocations::GAME;
    static constexpr const char* AD_LOCATION_FREE_BUTTON = AdLocations::FREE_BUTTON;
    static constexpr const char* AD_LOCATION_BONUS_WHEEL = AdLocations::BONUS_WHEEL;
    static constexpr const char* AD_LOCATION_ITEM = AdLocations::ITEM;
    static constexpr const char* AD_LOCATION_GAME_OVER_NOTES = AdLocations::GAME_OVER_NOTES;
    static constexpr int NOTIFICATION_ID_24_HOURS = 0;
    static constexpr int NOTIFICATION_ID_36_HOURS = 1;
    static constexpr int NOTIFICATION_ID_48_HOURS = 2;
    static constexpr int NOTIFICATION_ID_72_HOURS = 3;
    static constexpr int NOTIFICATION_ID_96_HOURS = 4;
    static constexpr int NOTIFICATION_ID_WHEEL = 5;
    static constexpr int NOTIFICATION_ID_DEBUG = 9;

    // What the runner gives the game besides the framework's context.
    struct Options {
        std::filesystem::path installDir;
        std::filesystem::path dataDir;
        const platform::Clock* clock = nullptr; // required
        std::uint64_t seed = 1;
        halcyon::DebugSwitches switches;
        // The frame-clock time of a moment before the current frame (none without a clock).
        std::function<std::optional<double>(double secondsAgo)> dueTimeBefore;
        // The number of the frame being run.
        std::function<std::uint64_t()> frameNumber;
        // Adds an entry to the run's report (key, entry) and sets a value (key, value).
        std::function<void(const std::string&, nlohmann::json)> reportAdd;
        std::function<void(const std::string&, nlohmann::json)> reportSet;
        std::function<void(const std::string&)> debugOutput;
        // Replaces the configuration's date endpoint (development and test runs).
        std::optional<std::string> dateEndpointUrl;
        // The run's HTTP client for the remote catalogue and the content archive (none: every
        // request fails at once).
        platform::HttpClient* http = nullptr;
        // Notes the frame a figure of the run ends on (name).
        std::function<void(const std::string&)> markFrameShown;
    };

    Main(halcyon::CoreContext context, Options options);

    // Loads the configuration and the saved progress, selects the start song and opens the
    // game when its samples are ready. False (with the reason reported) when the shipped
    // configuration cannot be read.
    bool start();
    void onGameOpen() override;

    void onResume() override;
    void onRestart() override;
    void onBackButton() override;
    void onRewardedVideoDidShow() override;
    void onRewardedVideoDidFinish() override;
    void onRewardedVideoDidCancel() override;
    void onApplicationDidEnterInBackground(halcyon::Event& event) override;
    void onNativeSoundLoadProgress(int percent) override;

    // Preload environment.
    [[nodiscard]] std::filesystem::path installDirectory() const override { return options_.installDir; }
    // The player's data directory: what the game downloads is the player's data, not a document.
    [[nodiscard]] std::filesystem::path writableDirectory() const override { return options_.dataDir; }
    [[nodiscard]] const halcyon::DebugSwitches::Values& preloadSwitches() const override {
        return options_.switches.values();
    }
    [[nodiscard]] platform::HttpClient* httpClient() override { return options_.http; }
    void setDateEndpoint(const std::string& url) override;
    void openSavedProgress() override;
    void openInitialScreen() override;
    void preloadLine(const std::string& line) override;
    void preloadEvent(const std::string& key, nlohmann::json entry) override;
    void onServerDateGot() override;
    void onServerDateError() override;
    void onSignIn() override;

    // Game environment.
    [[nodiscard]] double nowMilliseconds() const override;
    [[nodiscard]] std::shared_ptr<const ChosenGame> chosenGame() const override;
    [[nodiscard]] double nextRandom() override { return laneRandom_.nextDouble(); }
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override {
        return options_.switches.values();
    }
    [[nodiscard]] std::optional<double> dueTimeBefore(double secondsAgo) const override;
    void onNotePlayed(const Note& note, std::optional<double> dueSeconds, double rowTick,
                      const AudioCache* player) override;
    void onGameStarted(double tileSpeed, double rowHeight) override;
    void onTilePressed(int lane, int uniqueId, double y) override;
    void onFailure(std::string_view kind) override;
    void onStarEarned(int stars) override;
    void onRevivalOffered() override;
    void onRevived(int revives) override;
    void onBonusCoins(int coins) override;
    void onSpeedUp(int speedUps, double tileSpeed) override;
    void onGameValuesChanged() override;
    void onGameLost() override;
    void debugLine(const std::string& line) override;

    // Results environment.
    void openHomeScreen() override;
    void onGameBooked(const GameBooking& booking) override;

    // Home environment.
    void openSongPlayer() override;

    // Bonus environment.
    [[nodiscard]] double nextWheelDraw() override;
    void onWheelPaid(int index, const WheelOption& option, const std::string& message) override;

    [[nodiscard]] int gamesEnded() const { return gamesEnded_; }

private:
    void openGameScreen(bool fade);
    // Adds a run report entry stamped with the frame it happened in.
    void reportEvent(const std::string& key, nlohmann::json entry) const;
    void reportGameValues() const;
    // Selects the saved song (else the start song) and opens a game once its samples are ready.
    bool selectSavedSong();
    // The saved record holds the result of a game a revive video interrupted: show it.
    [[nodiscard]] bool recoverInterruptedGame();
    void reportUnwritableDataDir() const;
    // Logs and reports each line and shows the player an alert with the message.
    void reportConfigurationFailure(const std::vector<std::string>& lines, const std::string& message);
    [[nodiscard]] bool currentScreenIsGame() const;
    // Refreshes the rows of the home screen when it is current (rewards, sign-in).
    static void refreshHomeScreen();
    // What the daily reward's button says, for the run's report.
    void reportDailyReward(const HomeScreen& home) const;
    [[nodiscard]] static std::string videoLocation();
    // What each video pays, with this program's screens to act on.
    [[nodiscard]] VideoRewards videoRewards();
    void openBonusScreen();
    void reportWheel(const BonusScreen& wheel) const;

    Options options_;
    platform::Random random_;
    // The game's lane choice draws from a stream of its own, so a seeded game lays out the same
    // lanes whenever it starts, whatever the ads or the saved record drew before.
    platform::Random laneRandom_;
    std::shared_ptr<GameServices> services_;
    int gamesEnded_ = 0;
};

} // namespace keyrush
