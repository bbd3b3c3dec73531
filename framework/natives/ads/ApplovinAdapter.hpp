/*
 * Declares the Applovin adapter, which owns its SDK object and remembers between callbacks whether
 * the current rewarded video has earned its reward.
 */
#pragma once

#include "framework/natives/ads/AdNetworkAdapter.hpp"
#include "platform/ads/AdNetworkSdks.hpp"

#include <memory>

namespace halcyon {

class ApplovinAdapter : public AdNetworkAdapter {
public:
    ApplovinAdapter(const std::string& sdkKey, std::unique_ptr<platform::ApplovinSdk> sdk);

    void cacheInterstitial() override;
    void showInterstitial() override;
    void cacheRewardedVideo() override;
    void showRewardedVideo() override;

private:
    std::unique_ptr<platform::ApplovinSdk> sdk_;
    bool rewardAccepted_ = false;
};

} // namespace halcyon
