/*
 * Spreads ad requests over the registered networks in turn and carries the outcome of a rewarded
 * video back to the game. Each show call advances its own rotation index, then falls back to the
 * first network that holds an ad. For rewarded videos, the manager's isShowingVideo and
 * isVideoNotificationPending form a small state machine: showing, then shown and awaiting
 * completion, then idle. The adapter callbacks check these flags and drop events that arrive out
 * of order or twice.
 */
#include "framework/natives/ads/AdManager.hpp"

#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::AdManager, "halcyon.natives.ads::AdManager")
HALCYON_REGISTER_CLASS(halcyon::AdNetworkAdapter, "halcyon.natives.ads::AdNetworkAdapter")

namespace halcyon {

void AdManager::addNetwork(std::shared_ptr<AdNetworkAdapter> adapter) {
    // Registration order sets both the rotation and the fallback priority.
    networks_.push_back(std::move(adapter));
}

void AdManager::cacheInterstitial() {
    for (const auto& network : networks_) {
        if (!network->hasInterstitial) {
            network->cacheInterstitial();
        }
    }
}

void AdManager::cacheRewardedVideo() {
    for (const auto& network : networks_) {
        if (!network->hasRewardedVideo) {
            network->cacheRewardedVideo();
        }
    }
}

bool AdManager::hasCachedRewardedVideo() const {
    return firstHolding(&AdNetworkAdapter::hasRewardedVideo) >= 0;
}

// The member pointer lets one search serve both ad kinds. With flags false, true, true it returns
// 1; with none set, or no networks, it returns -1.
int AdManager::firstHolding(bool AdNetworkAdapter::*flag) const {
    for (std::size_t i = 0; i < networks_.size(); ++i) {
        if ((*networks_[i]).*flag) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void AdManager::showInterstitial() {
    if (networks_.empty()) {
        return;
    }
    const int count = static_cast<int>(networks_.size());
    // With three networks and a last index of 2, the turn goes to (2 + 1) % 3 = 0. A fallback
    // choice does not move the index, so the next call continues from 1 whichever network was
    // used.
    lastInterstitialIndex_ = (lastInterstitialIndex_ + 1) % count;
    int chosen = networks_[static_cast<std::size_t>(lastInterstitialIndex_)]->hasInterstitial
                     ? lastInterstitialIndex_
                     : firstHolding(&AdNetworkAdapter::hasInterstitial);
    if (chosen >= 0) {
        networks_[static_cast<std::size_t>(chosen)]->showInterstitial();
    }
}

void AdManager::showRewardedVideo() {
    if (networks_.empty()) {
        return;
    }
    const int count = static_cast<int>(networks_.size());
    lastRewardedVideoIndex_ = (lastRewardedVideoIndex_ + 1) % count;
    const bool android = Core::getInstance().getPlatform() == Core::PLATFORM_ANDROID;
    if (android && networks_[static_cast<std::size_t>(lastRewardedVideoIndex_)]->networkName == "Applovin") {
        // On Android the turn passes over this network to the next one; with a single network the
        // modulo leads back to the same index.
        lastRewardedVideoIndex_ = (lastRewardedVideoIndex_ + 1) % count;
    }
    const int chosen = networks_[static_cast<std::size_t>(lastRewardedVideoIndex_)]->hasRewardedVideo
                           ? lastRewardedVideoIndex_
                           : firstHolding(&AdNetworkAdapter::hasRewardedVideo);
    if (chosen < 0) {
        return;
    }
    // Set before the adapter is called, because a callback fired during that call would be ignored
    // while isShowingVideo is false.
    isShowingVideo = true;
    isVideoNotificationPending = false;
    networks_[static_cast<std::size_t>(chosen)]->showRewardedVideo();
}

void AdNetworkAdapter::log(const std::string& message) const {
    Core::getInstance().log(*this, message);
}

void AdNetworkAdapter::onVideoShowed() {
    auto& manager = AdManager::getInstance();
    if (!manager.isShowingVideo) {
        return;
    }
    log("[callback] Calling onRewardedVideoDidShow()!");
    // The flags change after the game's handler returns, so the handler still sees isShowingVideo
    // as true. Without a game they change all the same.
    if (Game* game = Core::getInstance().game()) {
        game->onRewardedVideoDidShow();
    }
    manager.isShowingVideo = false;
    manager.isVideoNotificationPending = true;
}

void AdNetworkAdapter::onVideoCancelled() {
    auto& manager = AdManager::getInstance();
    // Once onVideoShowed has run, this flag is false and a late cancel has no effect.
    if (!manager.isShowingVideo) {
        return;
    }
    log("[callback] Calling onRewardedVideoDidCancel()!");
    if (Game* game = Core::getInstance().game()) {
        game->onRewardedVideoDidCancel();
    }
    manager.isShowingVideo = false;
}

void AdNetworkAdapter::onVideoCompleted() {
    auto& manager = AdManager::getInstance();
    // Only a preceding onVideoShowed sets this flag, and clearing it below means a repeated
    // completion does not reach the game again.
    if (!manager.isVideoNotificationPending) {
        return;
    }
    log("[callback] Calling onRewardedVideoDidFinish()!");
    if (Game* game = Core::getInstance().game()) {
        game->onRewardedVideoDidFinish();
    }
    manager.isVideoNotificationPending = false;
}

} // namespace halcyon
