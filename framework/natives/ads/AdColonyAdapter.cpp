/*
 * Translates the status strings of the AdColony SDK into the flags and callbacks the ad manager
 * works with. The constructor registers onStatus with the SDK, caching and showing go out through
 * the same SDK object, and their outcome comes back as codes. A reward code has to arrive before
 * the finish code, since the finish handler reads the stored reward.
 */
#include "framework/natives/ads/AdColonyAdapter.hpp"

#include "framework/utils/ClassRegistry.hpp"

#include <vector>

HALCYON_REGISTER_CLASS(halcyon::AdColonyAdapter, "halcyon.natives.ads::AdColonyAdapter")

namespace halcyon {

namespace {
// Splits at each bar and keeps empty parts, so there is always at least one. "V4VCReward|true|5"
// has bars at 10 and 15 and gives "V4VCReward", "true" and "5".
std::vector<std::string> fields(const std::string& code) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar = code.find('|'); bar != std::string::npos; bar = code.find('|', start)) {
        parts.push_back(code.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(code.substr(start));
    return parts;
}
} // namespace

AdColonyAdapter::AdColonyAdapter(const std::string& appId, const std::string& videoZone,
                                 std::unique_ptr<platform::AdColonySdk> sdk)
    : AdNetworkAdapter("AdColony")
    , sdk_(std::move(sdk))
    , zone_(videoZone) {
    // Uses the SDK at once, so the caller must pass a non-null one.
    supported_ = sdk_->isSupported();
    if (!supported_) {
        log("AdColony is not supported on this device.");
        return;
    }
    log("Initializing AdColony.");
    sdk_->configure("1.0", appId, zone_, zone_, [this](const std::string& code) { onStatus(code); });
}

void AdColonyAdapter::onStatus(const std::string& code) {
    const auto parts = fields(code);
    const bool secondIsTrue = parts.size() > 1 && parts[1] == "true";
    if (code.find("AdAvailabilityChange") != std::string::npos) {
        hasRewardedVideo = secondIsTrue;
    } else if (code.find("V4VCReward") != std::string::npos) {
        rewardAccepted_ = secondIsTrue;
    } else if (code.find("AdFinished") != std::string::npos) {
        if (rewardAccepted_) {
            log("Completed rewarded video.");
            // The order matters: onVideoShowed sets the pending flag without which
            // onVideoCompleted returns early.
            onVideoShowed();
            onVideoCompleted();
        } else {
            onVideoCancelled();
        }
    }
}

void AdColonyAdapter::cacheRewardedVideo() {
    if (!supported_ || hasRewardedVideo) {
        return;
    }
    log("Trying to cache rewarded video.");
    hasRewardedVideo = sdk_->isV4VCAvailable(zone_);
}

void AdColonyAdapter::showRewardedVideo() {
    if (!supported_ || !hasRewardedVideo) {
        return;
    }
    log("Trying to show rewarded video.");
    // Both flags are reset before the SDK call, so an earlier reward cannot count for this video
    // and a status reported during the call is not overwritten.
    rewardAccepted_ = false;
    hasRewardedVideo = false;
    sdk_->showV4VC(false, zone_);
}

} // namespace halcyon
