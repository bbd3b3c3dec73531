/*
 * Holds the ad network adapters in one shared list and picks among them by the flags they keep
 * about what they have loaded. Callers reach it as a singleton, while the public fields carry the
 * state of the rewarded video in progress.
 */
#pragma once

#include "framework/natives/ads/AdNetworkAdapter.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halcyon {

// Several ad networks behind one interface: interstitials and rewarded videos cached on
// every network and shown in rotation.
class AdManager : public Object, public Singleton<AdManager> {
public:
    AdManager() = default;

    void addNetwork(std::shared_ptr<AdNetworkAdapter> adapter);
    void cacheInterstitial();
    void showInterstitial();
    void cacheRewardedVideo();
    [[nodiscard]] bool hasCachedRewardedVideo() const;
    void showRewardedVideo();

    [[nodiscard]] const std::vector<std::shared_ptr<AdNetworkAdapter>>& networks() const { return networks_; }

    std::optional<std::string> videoAdLocation;
    bool isShowingVideo = false;
    bool isVideoNotificationPending = false;

private:
    // Takes a pointer to a bool member of the adapter, so one search can serve both
    // hasInterstitial and hasRewardedVideo.
    [[nodiscard]] int firstHolding(bool AdNetworkAdapter::*flag) const;

    std::vector<std::shared_ptr<AdNetworkAdapter>> networks_;
    int lastInterstitialIndex_ = 0;
    int lastRewardedVideoIndex_ = -1;
};

} // namespace halcyon
