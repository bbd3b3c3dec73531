#pragma once

#include <string>

namespace keyrush {

// The keys the configuration gives the platform services, already chosen for the
// platform in use (Android keys on Android, the iOS keys everywhere else).
struct ServiceKeys {
    std::string nexusId;
    std::string storeUrl;
    std::string storeId;
    std::string googlePlayClientID;
    std::string backendlessApplicationId;
    std::string backendlessRESTAPIKey;
    std::string chartboostAppId;
    std::string chartboostAppSignature;
    std::string admobAppId;
    std::string admobInterstitialId;
    std::string admobRewardedVideoId;
    std::string applovinSDKKey;
    std::string adColonyAppId;
    std::string adColonyVideoZone;
};

} // namespace keyrush
