#pragma once

#include "game/config/ServiceSetup.hpp"
#include "game/progress/ProgressServices.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class AdPresenter;
class DesktopAdNetwork;
class Random;
class TimerScheduler;
} // namespace platform

namespace keyrush {

// The services the configuration sets up, on this desktop: sample caches, sharing, reminders,
// game services and the four ad networks (their desktop layers showing a demo ad), and what the
// saved progress asks of them (scores, reminders on or off, the alert when a save fails).
class GameServices final : public ServiceSetup, public ProgressServices {
public:
    struct Desktop {
        std::filesystem::path dataDir; // scores and reminders are kept here
        platform::TimerScheduler* timers = nullptr;
        platform::Random* random = nullptr;
        std::shared_ptr<platform::AdPresenter> adPresenter;
        double adFillRate = 1.0;
    };

    explicit GameServices(Desktop desktop);
    ~GameServices() override;

    // ServiceSetup
    void addSampleCache(const std::string& instrumentId) override;
    void setupSharing(const std::string& nexusId, const std::string& storeUrl,
                      const std::string& twitterUsername, const std::string& storeId) override;
    void setupNotifications(const std::string& nexusId) override;
    void setupLeaderboards(const std::string& nexusId, const std::string& googlePlayClientID) override;
    void setupCloudBackup(const std::string& applicationId, const std::string& restApiKey) override;
    void registerChartboost(const std::string& appId, const std::string& appSignature) override;
    void registerAdMob(const std::string& appId, const std::string& interstitialId,
                       const std::string& rewardedVideoId) override;
    void registerAppLovin(const std::string& sdkKey) override;
    void registerAdColony(const std::string& appId, const std::string& videoZone) override;
    void scheduleNotification(int id, double delaySeconds, const std::string& title, const std::string& body,
                              bool important) override;

    // ProgressServices
    void submitScore(const std::string& leaderboardId, int value) override;
    void setNotificationsEnabled(bool enabled) override;
    [[nodiscard]] std::optional<int> backupTotalPlayerNotes() const override;
    void syncBackup() override;
    void onSaveFailed(const std::string& reason) override;
    void print(const std::string& line) override;

    // After sign-in: the cloud backup logs in with the saved progress as its record. On the
    // desktop the player's identity is made here, once, in the data directory.
    void startCloudBackup(const std::string& backendBaseUrl);

    // Says once, in an alert, that the saved progress could not be read and a new one began.
    static void alertDamagedProgress(const std::string& movedTo);
    // Offers a rewarded video for the configured extra notes; yes shows the video.
    static void offerNotesVideo();

private:
    [[nodiscard]] std::shared_ptr<platform::DesktopAdNetwork> network(const std::string& name) const;

    Desktop desktop_;
    bool setUp_ = false;
};

} // namespace keyrush
