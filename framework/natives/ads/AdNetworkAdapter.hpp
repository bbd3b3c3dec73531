#pragma once

#include "framework/utils/Object.hpp"

#include <string>

namespace halcyon {

// One ad network behind the mediation: it keeps its own flags of what it holds and
// turns its SDK's events into the three outcomes of a rewarded video.
class AdNetworkAdapter : public Object {
public:
    explicit AdNetworkAdapter(std::string name)
        : networkName(std::move(name)) {}

    virtual void cacheInterstitial() {}
    virtual void showInterstitial() {}
    virtual void cacheRewardedVideo() {}
    virtual void showRewardedVideo() {}

    // The outcomes, shared by every network; the mediation's flags make each started video
    // end in exactly one of show-then-finish or cancel, whatever the SDK sends twice or late.
    void onVideoShowed();
    void onVideoCancelled();
    void onVideoCompleted();

    std::string networkName;
    bool hasInterstitial = false;
    bool hasRewardedVideo = false;

protected:
    void log(const std::string& message) const;
};

} // namespace halcyon
