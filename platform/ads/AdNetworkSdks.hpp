#pragma once

#include "platform/ads/DesktopAdNetwork.hpp"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// What the game calls on each ad network's SDK and the events it listens to. On a
// phone these wrap the networks' own SDKs; on the desktop they speak to a
// DesktopAdNetwork, sending the events in the order the real SDKs send them.

class ChartboostSdk {
public:
    struct Listener {
        std::function<void()> interstitialCached, interstitialFailed;
        std::function<void()> rewardedVideoCached;
        std::function<void(int errorCode)> rewardedVideoFailed;
        std::function<void()> rewardedVideoCompleted, rewardedVideoDismissed, rewardedVideoClosed;
    };
    static constexpr const char* LOCATION_GAME_OVER = "Game Over";
    static constexpr const char* LOCATION_ITEM_STORE = "Item Store";

    virtual ~ChartboostSdk() = default;
    virtual void start(const std::string& appId, const std::string& appSignature, Listener listener) = 0;
    virtual void cacheInterstitial(const std::string& location) = 0;
    virtual void showInterstitial(const std::string& location) = 0;
    virtual void cacheRewardedVideo(const std::string& location) = 0;
    virtual void showRewardedVideo(const std::string& location) = 0;
};

class AdmobSdk {
public:
    struct Listener {
        std::function<void()> interstitialReceived;
        std::function<void()> videoReceived, videoFailedToLoad, videoRewarded, videoClosed;
    };
    virtual ~AdmobSdk() = default;
    virtual void setKeys(const std::string& appId, const std::string& interstitialUnitId,
                         Listener listener) = 0;
    virtual void cacheInterstitial(bool testDevice) = 0;
    virtual void showInterstitial() = 0;
    virtual void cacheRewardedVideo(const std::string& rewardedVideoUnitId) = 0;
    virtual void showRewardedVideo() = 0;
};

class ApplovinSdk {
public:
    enum class AdType { Interstitial, Rewarded };
    struct Listener {
        std::function<void(AdType type, bool success)> load;
        std::function<void(AdType type, bool hidden)> display;
        std::function<void(bool validated)> reward;
    };
    virtual ~ApplovinSdk() = default;
    virtual void initialise(const std::string& sdkKey, Listener listener) = 0;
    virtual void preload(AdType type) = 0;
    virtual void showPreloaded(AdType type) = 0;
};

class AdColonySdk {
public:
    // Status codes are texts with fields separated by "|", e.g. "AdAvailabilityChange|true".
    using StatusListener = std::function<void(const std::string& code)>;
    virtual ~AdColonySdk() = default;
    [[nodiscard]] virtual bool isSupported() const = 0;
    virtual void configure(const std::string& version, const std::string& appId, const std::string& zoneA,
                           const std::string& zoneB, StatusListener listener) = 0;
    [[nodiscard]] virtual bool isV4VCAvailable(const std::string& zone) const = 0;
    virtual void showV4VC(bool option, const std::string& zone) = 0;
};

// The desktop SDK layers, one per network, each over its own DesktopAdNetwork.
std::unique_ptr<ChartboostSdk> makeDesktopChartboost(std::shared_ptr<DesktopAdNetwork> network);
std::unique_ptr<AdmobSdk> makeDesktopAdmob(std::shared_ptr<DesktopAdNetwork> network);
std::unique_ptr<ApplovinSdk> makeDesktopApplovin(std::shared_ptr<DesktopAdNetwork> network);
std::unique_ptr<AdColonySdk> makeDesktopAdColony(std::shared_ptr<DesktopAdNetwork> network);

} // namespace platform
