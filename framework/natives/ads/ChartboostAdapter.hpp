/*
 * Declares the Chartboost adapter, which owns its SDK object and adds no state of its own to the
 * flags inherited from the base.
 */
#pragma once

#include "framework/natives/ads/AdNetworkAdapter.hpp"
#include "platform/ads/AdNetworkSdks.hpp"

#include <memory>

namespace halcyon {

class ChartboostAdapter : public AdNetworkAdapter {
public:
    ChartboostAdapter(const std::string& appId, const std::string& appSignature,
                      std::unique_ptr<platform::ChartboostSdk> sdk);

    void cacheInterstitial() override;
    void showInterstitial() override;
    void cacheRewardedVideo() override;
    void showRewardedVideo() override;

private:
    std::unique_ptr<platform::ChartboostSdk> sdk_;
};

} // namespace halcyon
