#pragma once

#include <memory>
#include <string>

namespace keyrush {

class Song;

// The seam through which the configuration model sets up the services it does not
// own: the sample caches of the note player, the menu melody's player, sharing and
// rating, notifications, game services, the cloud backup and the ad networks.
// AppData calls these, in this order, with the keys it read. Every method does
// nothing here: this base is the seam, and the services plug in by overriding it.
class ServiceSetup {
public:
    virtual ~ServiceSetup() = default;

    virtual void addSampleCache(const std::string& instrumentId) { (void)instrumentId; }
    virtual void setupMenuMelody(const std::shared_ptr<Song>& melody) { (void)melody; }
    virtual void setupSharing(const std::string& nexusId, const std::string& storeUrl,
                              const std::string& twitterUsername, const std::string& storeId) {
        (void)nexusId, (void)storeUrl, (void)twitterUsername, (void)storeId;
    }
    virtual void setupNotifications(const std::string& nexusId) { (void)nexusId; }
    virtual void setupLeaderboards(const std::string& nexusId, const std::string& googlePlayClientID) {
        (void)nexusId, (void)googlePlayClientID;
    }
    virtual void setupCloudBackup(const std::string& applicationId, const std::string& restApiKey) {
        (void)applicationId, (void)restApiKey;
    }
    virtual void registerChartboost(const std::string& appId, const std::string& appSignature) {
        (void)appId, (void)appSignature;
    }
    virtual void registerAdMob(const std::string& appId, const std::string& interstitialId,
                               const std::string& rewardedVideoId) {
        (void)appId, (void)interstitialId, (void)rewardedVideoId;
    }
    virtual void registerAppLovin(const std::string& sdkKey) { (void)sdkKey; }
    virtual void registerAdColony(const std::string& appId, const std::string& videoZone) {
        (void)appId, (void)videoZone;
    }
    virtual void scheduleNotification(int id, double delaySeconds, const std::string& title,
                                      const std::string& body, bool important) {
        (void)id, (void)delaySeconds, (void)title, (void)body, (void)important;
    }
};

} // namespace keyrush
