#pragma once

#include "framework/natives/ads/AdNetworkAdapter.hpp"
#include "platform/ads/AdNetworkSdks.hpp"

#include <memory>

namespace halcyon {

// Rewarded videos only: its interstitial side is the base's and never holds one.
class AdColonyAdapter : public AdNetworkAdapter {
public:
    AdColonyAdapter(const std::string& appId, const std::string& videoZone,
                    std::unique_ptr<platform::AdColonySdk> sdk);

    void cacheRewardedVideo() override;
    void showRewardedVideo() override;

    void onStatus(const std::string& code);

private:
    std::unique_ptr<platform::AdColonySdk> sdk_;
    std::string zone_;
    bool supported_ = false;
    bool rewardAccepted_ = false;
};

} // namespace halcyon
