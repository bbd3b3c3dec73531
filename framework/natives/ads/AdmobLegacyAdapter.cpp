/*
 * Connects one ad SDK to the adapter base by turning its callbacks into availability flags and
 * rewarded video outcomes. The constructor installs the callbacks; the cache methods send a
 * request only while the matching flag is down, and the show methods act only while it is up. A
 * reward callback reports the video as shown, and the close callback then settles how it ended.
 */
#include "framework/natives/ads/AdmobLegacyAdapter.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::AdmobLegacyAdapter, "halcyon.natives.ads::AdmobLegacyAdapter")

namespace halcyon {

AdmobLegacyAdapter::AdmobLegacyAdapter(const std::string& appId, const std::string& interstitialUnitId,
                                       const std::string& rewardedVideoUnitId,
                                       std::unique_ptr<platform::AdmobSdk> sdk)
    : AdNetworkAdapter("Admob")
    , sdk_(std::move(sdk))
    , rewardedVideoUnitId_(rewardedVideoUnitId) {
    log("Initializing Admob.");
    // A debug level equal to log-only leaves test mode off; it has to be higher.
    testMode_ = Core::getInstance().debugLevel() > Core::DEBUG_LEVEL_LOG_ONLY;
    if (testMode_) {
        log("Admob test mode is on!");
    }
    platform::AdmobSdk::Listener listener;
    listener.interstitialReceived = [this] {
        hasInterstitial = true;
        log("Cached interstitial.");
    };
    listener.videoReceived = [this] {
        hasRewardedVideo = true;
        log("Cached rewarded video.");
    };
    listener.videoFailedToLoad = [this] {
        hasRewardedVideo = false;
        log("Failed to load rewarded video!");
    };
    listener.videoRewarded = [this] {
        log("Completed rewarded video.");
        onVideoShowed();
        hasRewardedVideo = false;
    };
    // A video closed before its reward counts as cancelled: the cancel acts only if no reward came.
    listener.videoClosed = [this] {
        // Runs on every close, rewarded or not, so this adapter keeps no record of the reward.
        onVideoCompleted();
        onVideoCancelled();
    };
    // Uses the member because the parameter sdk is empty after the move. The callbacks hold a
    // plain this, so the adapter must stay alive while they can run.
    sdk_->setKeys(appId, interstitialUnitId, std::move(listener));
}

void AdmobLegacyAdapter::cacheInterstitial() {
    if (hasInterstitial) {
        return;
    }
    log("Trying to cache interstitial.");
    sdk_->cacheInterstitial(testMode_);
}

void AdmobLegacyAdapter::showInterstitial() {
    if (!hasInterstitial) {
        return;
    }
    log("Trying to show interstitial.");
    // Lowered before the SDK call, so a second show does nothing until another interstitial has
    // been received.
    hasInterstitial = false;
    sdk_->showInterstitial();
}

void AdmobLegacyAdapter::cacheRewardedVideo() {
    if (hasRewardedVideo) {
        return;
    }
    log("Trying to cache rewarded video.");
    sdk_->cacheRewardedVideo(rewardedVideoUnitId_);
}

void AdmobLegacyAdapter::showRewardedVideo() {
    if (!hasRewardedVideo) {
        return;
    }
    log("Trying to show rewarded video.");
    hasRewardedVideo = false;
    sdk_->showRewardedVideo();
}

} // namespace halcyon
