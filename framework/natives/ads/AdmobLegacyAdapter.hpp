/*
 * Declares the Admob adapter, which owns its SDK object and overrides the four cache and show
 * requests of the base.
 */
#pragma once

#include "framework/natives/ads/AdNetworkAdapter.hpp"
#include "platform/ads/AdNetworkSdks.hpp"

#include <memory>

namespace halcyon {

class AdmobLegacyAdapter : public AdNetworkAdapter {
public:
    AdmobLegacyAdapter(const std::string& appId, const std::string& interstitialUnitId,
                       const std::string& rewardedVideoUnitId, std::unique_ptr<platform::AdmobSdk> sdk);

    void cacheInterstitial() override;
    void showInterstitial() override;
    void cacheRewardedVideo() override;
    void showRewardedVideo() override;

    // Requests are marked as coming from a test device while debugging above log-only.
    [[nodiscard]] bool testMode() const { return testMode_; }

private:
    std::unique_ptr<platform::AdmobSdk> sdk_;
    // Kept because the unit is named with each rewarded video request, whereas the interstitial
    // unit is handed over once in setKeys.
    std::string rewardedVideoUnitId_;
    bool testMode_ = false;
};

} // namespace halcyon
