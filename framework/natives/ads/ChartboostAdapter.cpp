/*
 * Connects the Chartboost SDK to the adapter base. The constructor installs callbacks that keep
 * the two availability flags current and map the video events to outcomes: completed reports the
 * video as shown, closed reports it as finished, and dismissed reports it as cancelled. The cache
 * and show methods check those flags first, so repeated calls send no needless requests.
 */
#include "framework/natives/ads/ChartboostAdapter.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::ChartboostAdapter, "halcyon.natives.ads::ChartboostAdapter")

namespace halcyon {

using platform::ChartboostSdk;

ChartboostAdapter::ChartboostAdapter(const std::string& appId, const std::string& appSignature,
                                     std::unique_ptr<ChartboostSdk> sdk)
    : AdNetworkAdapter("Chartboost")
    , sdk_(std::move(sdk)) {
    log("Initializing Chartboost.");
    ChartboostSdk::Listener listener;
    listener.interstitialCached = [this] {
        hasInterstitial = true;
        log("Cached interstitial.");
    };
    listener.interstitialFailed = [this] {
        hasInterstitial = false;
    };
    listener.rewardedVideoCached = [this] {
        hasRewardedVideo = true;
        log("Cached rewarded video.");
    };
    listener.rewardedVideoFailed = [this](int code) {
        hasRewardedVideo = false;
        log("Failed to load rewarded video! Error: " + std::to_string(code));
    };
    listener.rewardedVideoCompleted = [this] {
        log("Completed rewarded video.");
        onVideoShowed();
        // The rewarded flag is lowered here or on dismissal, not in showRewardedVideo, so it stays
        // up while the video is running.
        hasRewardedVideo = false;
    };
    listener.rewardedVideoDismissed = [this] {
        onVideoCancelled();
        hasRewardedVideo = false;
    };
    listener.rewardedVideoClosed = [this] {
        onVideoCompleted();
    };
    sdk_->start(appId, appSignature, std::move(listener));
}

void ChartboostAdapter::cacheInterstitial() {
    if (hasInterstitial) {
        return;
    }
    log("Trying to cache interstitial.");
    // Caching and showing name the same location, so the ad asked for here is the one shown later;
    // rewarded videos use a different location in the same way.
    sdk_->cacheInterstitial(ChartboostSdk::LOCATION_GAME_OVER);
}

void ChartboostAdapter::showInterstitial() {
    if (!hasInterstitial) {
        return;
    }
    log("Trying to show interstitial.");
    hasInterstitial = false;
    sdk_->showInterstitial(ChartboostSdk::LOCATION_GAME_OVER);
}

void ChartboostAdapter::cacheRewardedVideo() {
    if (hasRewardedVideo) {
        return;
    }
    log("Trying to cache rewarded video.");
    sdk_->cacheRewardedVideo(ChartboostSdk::LOCATION_ITEM_STORE);
}

void ChartboostAdapter::showRewardedVideo() {
    if (!hasRewardedVideo) {
        return;
    }
    log("Trying to show rewarded video.");
    sdk_->showRewardedVideo(ChartboostSdk::LOCATION_ITEM_STORE);
}

} // namespace halcyon
