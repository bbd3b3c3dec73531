/*
 * Translates the two plain answers of a DesktopAdNetwork, load filled or not and ad watched to its
 * end or not, into the callbacks of four different ad SDKs. Each class stores the game's listener
 * and installs its answers in its set-up call (start, setKeys, initialise or configure). Cache and
 * show calls then go to the network and come back through those answers, so set-up has to come
 * first for the events to reach the game. setAnswers replaces the previous pair, which is why each
 * SDK object needs a network of its own.
 */
#include "platform/ads/AdNetworkSdks.hpp"

namespace platform {

namespace {

// Lets a listener leave events unset: calling an empty std::function would throw
// std::bad_function_call.
void call(const std::function<void()>& f) {
    if (f) {
        f();
    }
}

// Locations are ignored: the network holds one ad per kind, so an ad cached for one location is
// the one shown at another.
class DesktopChartboost final : public ChartboostSdk {
public:
    explicit DesktopChartboost(std::shared_ptr<DesktopAdNetwork> network)
        : network_(std::move(network)) {}

    void start(const std::string& /*appId*/, const std::string& /*appSignature*/,
               Listener listener) override {
        listener_ = std::move(listener);
        network_->setAnswers(
            [this](AdKind kind, bool filled) {
                if (kind == AdKind::Interstitial) {
                    call(filled ? listener_.interstitialCached : listener_.interstitialFailed);
                } else if (filled) {
                    call(listener_.rewardedVideoCached);
                } else if (listener_.rewardedVideoFailed) {
                    // This event takes an error code, so it can't go through call() and checks for
                    // an unset callback itself.
                    listener_.rewardedVideoFailed(NO_AD_FOUND);
                }
            },
            [this](AdKind kind, bool watchedToEnd) {
                // The Listener has no event for the end of an interstitial, so nothing is sent for
                // one.
                if (kind != AdKind::RewardedVideo) {
                    return;
                }
                // The SDK reports completion, then the dismissal, then the close.
                if (watchedToEnd) {
                    // A video closed early skips only this event; the dismissal and the close
                    // still follow.
                    call(listener_.rewardedVideoCompleted);
                }
                call(listener_.rewardedVideoDismissed);
                call(listener_.rewardedVideoClosed);
            });
    }
    void cacheInterstitial(const std::string& /*location*/) override { network_->load(AdKind::Interstitial); }
    // show() returns false when nothing is loaded; the result is dropped here, so the game gets no
    // event for it.
    void showInterstitial(const std::string& /*location*/) override { network_->show(AdKind::Interstitial); }
    void cacheRewardedVideo(const std::string& /*location*/) override {
        network_->load(AdKind::RewardedVideo);
    }
    void showRewardedVideo(const std::string& /*location*/) override {
        network_->show(AdKind::RewardedVideo);
    }

private:
    static constexpr int NO_AD_FOUND = 6;
    std::shared_ptr<DesktopAdNetwork> network_;
    Listener listener_;
};

// Interstitials report only a successful load here, while rewarded videos report load, failure,
// reward and close.
class DesktopAdmob final : public AdmobSdk {
public:
    explicit DesktopAdmob(std::shared_ptr<DesktopAdNetwork> network)
        : network_(std::move(network)) {}

    void setKeys(const std::string& /*appId*/, const std::string& /*interstitialUnitId*/,
                 Listener listener) override {
        listener_ = std::move(listener);
        network_->setAnswers(
            [this](AdKind kind, bool filled) {
                if (kind == AdKind::Interstitial) {
                    // The Listener has no failure event for interstitials, so a miss passes
                    // silently.
                    if (filled) {
                        call(listener_.interstitialReceived);
                    }
                } else {
                    call(filled ? listener_.videoReceived : listener_.videoFailedToLoad);
                }
            },
            [this](AdKind kind, bool watchedToEnd) {
                if (kind != AdKind::RewardedVideo) {
                    return;
                }
                // The reward goes out before the close, so a videoClosed handler can already tell
                // whether one was earned.
                if (watchedToEnd) {
                    call(listener_.videoRewarded);
                }
                call(listener_.videoClosed);
            });
    }
    void cacheInterstitial(bool /*testDevice*/) override { network_->load(AdKind::Interstitial); }
    void showInterstitial() override { network_->show(AdKind::Interstitial); }
    void cacheRewardedVideo(const std::string& /*unitId*/) override { network_->load(AdKind::RewardedVideo); }
    void showRewardedVideo() override { network_->show(AdKind::RewardedVideo); }

private:
    std::shared_ptr<DesktopAdNetwork> network_;
    Listener listener_;
};

// One load and one display callback serve both ad types, so every answer carries the type along. A
// video watched to its end gives display(Rewarded, false), reward(true), display(Rewarded, true);
// one closed early leaves out the reward.
class DesktopApplovin final : public ApplovinSdk {
public:
    explicit DesktopApplovin(std::shared_ptr<DesktopAdNetwork> network)
        : network_(std::move(network)) {}

    void initialise(const std::string& /*sdkKey*/, Listener listener) override {
        listener_ = std::move(listener);
        network_->setAnswers(
            [this](AdKind kind, bool filled) {
                if (listener_.load) {
                    listener_.load(typeOf(kind), filled);
                }
            },
            [this](AdKind kind, bool watchedToEnd) {
                // Only rewarded videos earn a reward, even though an interstitial can also be
                // watched to its end.
                if (kind == AdKind::RewardedVideo && watchedToEnd && listener_.reward) {
                    listener_.reward(true);
                }
                if (listener_.display) {
                    // The flag means hidden: true here for an ad that has gone, false in
                    // showPreloaded for one that has just come up.
                    listener_.display(typeOf(kind), true);
                }
            });
    }
    void preload(AdType type) override { network_->load(kindOf(type)); }
    void showPreloaded(AdType type) override {
        // Reported only when the network really had an ad to show. The event follows the return of
        // show(), so it comes before the hidden one as long as the presenter calls back later and
        // not from within present().
        if (network_->show(kindOf(type)) && listener_.display) {
            listener_.display(type, false); // shown
        }
    }

private:
    // typeOf and kindOf are each other's inverse and treat whatever isn't an interstitial as
    // rewarded, so a new AdKind would need a case in both.
    static AdType typeOf(AdKind kind) {
        return kind == AdKind::Interstitial ? AdType::Interstitial : AdType::Rewarded;
    }
    static AdKind kindOf(AdType type) {
        return type == AdType::Interstitial ? AdKind::Interstitial : AdKind::RewardedVideo;
    }
    std::shared_ptr<DesktopAdNetwork> network_;
    Listener listener_;
};

// Handles rewarded videos only and keeps one on hand by itself: configure starts the first load
// and the end of each ad starts the next, so the game has no cache call to make. Events are texts
// with the zone as one of their fields.
class DesktopAdColony final : public AdColonySdk {
public:
    explicit DesktopAdColony(std::shared_ptr<DesktopAdNetwork> network)
        : network_(std::move(network)) {}

    [[nodiscard]] bool isSupported() const override { return true; }
    void configure(const std::string& /*version*/, const std::string& /*appId*/, const std::string& zoneA,
                   const std::string& /*zoneB*/, StatusListener listener) override {
        // Zone, listener and answers are all in place before the load below, whose answer uses
        // them.
        zone_ = zoneA;
        listener_ = std::move(listener);
        network_->setAnswers(
            [this](AdKind kind, bool filled) {
                if (kind == AdKind::RewardedVideo) {
                    // With zoneA "z1" a filled load sends "AdAvailabilityChange|true|z1" and a
                    // miss sends "AdAvailabilityChange|false|z1".
                    send(std::string("AdAvailabilityChange|") + (filled ? "true" : "false") + "|" + zone_);
                }
            },
            [this](AdKind kind, bool watchedToEnd) {
                if (kind != AdKind::RewardedVideo) {
                    return;
                }
                if (watchedToEnd) {
                    // For zone "z1" a full watch sends "V4VCReward|true|z1|coins|1" and then
                    // "AdFinished|z1". Listeners split on "|", so the order of the fields matters.
                    send("V4VCReward|true|" + zone_ + "|coins|1");
                }
                send("AdFinished|" + zone_);
                // show() has already emptied the slot, so this load is accepted, and its result
                // reaches the game as a later availability change.
                network_->load(AdKind::RewardedVideo); // the SDK fetches the next ad by itself
            });
        network_->load(AdKind::RewardedVideo);
    }
    [[nodiscard]] bool isV4VCAvailable(const std::string& /*zone*/) const override {
        // The zone isn't looked at: there is a single rewarded slot, so the answer is the same for
        // any zone.
        return network_->isLoaded(AdKind::RewardedVideo);
    }
    void showV4VC(bool /*option*/, const std::string& /*zone*/) override {
        network_->show(AdKind::RewardedVideo);
    }

private:
    void send(const std::string& code) const {
        if (listener_) {
            listener_(code);
        }
    }
    std::shared_ptr<DesktopAdNetwork> network_;
    StatusListener listener_;
    std::string zone_;
};

} // namespace

std::unique_ptr<ChartboostSdk> makeDesktopChartboost(std::shared_ptr<DesktopAdNetwork> network) {
    return std::make_unique<DesktopChartboost>(std::move(network));
}
std::unique_ptr<AdmobSdk> makeDesktopAdmob(std::shared_ptr<DesktopAdNetwork> network) {
    return std::make_unique<DesktopAdmob>(std::move(network));
}
std::unique_ptr<ApplovinSdk> makeDesktopApplovin(std::shared_ptr<DesktopAdNetwork> network) {
    return std::make_unique<DesktopApplovin>(std::move(network));
}
std::unique_ptr<AdColonySdk> makeDesktopAdColony(std::shared_ptr<DesktopAdNetwork> network) {
    return std::make_unique<DesktopAdColony>(std::move(network));
}

} // namespace platform
