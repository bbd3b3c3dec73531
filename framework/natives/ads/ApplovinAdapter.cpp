/*
 * Connects the Applovin SDK to the adapter base, using one set of callbacks for both ad types.
 * Load results set the availability flags, and display events lower them. For a rewarded video the
 * outcome is put together from two callbacks: a validated reward is remembered in rewardAccepted_,
 * and hiding the ad then reports completion or cancellation accordingly.
 */
#include "framework/natives/ads/ApplovinAdapter.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::ApplovinAdapter, "halcyon.natives.ads::ApplovinAdapter")

namespace halcyon {

using AdType = platform::ApplovinSdk::AdType;

ApplovinAdapter::ApplovinAdapter(const std::string& sdkKey, std::unique_ptr<platform::ApplovinSdk> sdk)
    : AdNetworkAdapter("Applovin")
    , sdk_(std::move(sdk)) {
    log("Initializing Applovin.");
    platform::ApplovinSdk::Listener listener;
    listener.load = [this](AdType type, bool success) {
        // A reference to the flag of the reported type, so a failed load lowers it as surely as a
        // successful one raises it.
        bool& flag = type == AdType::Interstitial ? hasInterstitial : hasRewardedVideo;
        flag = success;
        if (success) {
            log(type == AdType::Interstitial ? "Cached interstitial." : "Cached rewarded video.");
        } else if (type == AdType::Rewarded) {
            log("Failed to load rewarded video!");
        }
    };
    listener.display = [this](AdType type, bool hidden) {
        if (type == AdType::Interstitial) {
            hasInterstitial = false;
            return;
        }
        hasRewardedVideo = false;
        // A display event with hidden false only lowers the flag; the outcome waits until the
        // video has left the screen.
        if (hidden) {
            if (rewardAccepted_) {
                log("Completed rewarded video.");
                onVideoCompleted();
            } else {
                onVideoCancelled();
            }
        }
    };
    listener.reward = [this](bool validated) {
        if (validated) {
            onVideoShowed();
            rewardAccepted_ = true;
        }
    };
    sdk_->initialise(sdkKey, std::move(listener));
}

void ApplovinAdapter::cacheInterstitial() {
    if (hasInterstitial) {
        return;
    }
    log("Trying to cache interstitial.");
    sdk_->preload(AdType::Interstitial);
}

void ApplovinAdapter::showInterstitial() {
    if (!hasInterstitial) {
        return;
    }
    log("Trying to show interstitial.");
    hasInterstitial = false;
    sdk_->showPreloaded(AdType::Interstitial);
}

void ApplovinAdapter::cacheRewardedVideo() {
    if (hasRewardedVideo) {
        return;
    }
    log("Trying to cache rewarded video.");
    sdk_->preload(AdType::Rewarded);
}

void ApplovinAdapter::showRewardedVideo() {
    if (!hasRewardedVideo) {
        return;
    }
    log("Trying to show rewarded video.");
    // Reset before each show, otherwise a video closed early after a rewarded one would be
    // reported as completed.
    rewardAccepted_ = false;
    sdk_->showPreloaded(AdType::Rewarded);
}

} // namespace halcyon
