/*
 * Answers ad loads after a timer, with a random draw against the fill rate, and hands loaded ads
 * to the presenter. Each kind has its own slot, which goes from empty to loading to loaded, and is
 * empty again after a miss or a show.
 */
#include "platform/ads/DesktopAdNetwork.hpp"

#include "platform/time/Random.hpp"
#include "platform/time/TimerScheduler.hpp"

namespace platform {

DesktopAdNetwork::DesktopAdNetwork(std::string name, Settings settings, TimerScheduler& timers,
                                   Random& random, std::shared_ptr<AdPresenter> presenter)
    : name_(std::move(name))
    , settings_(settings)
    , timers_(timers)
    , random_(random)
    , presenter_(std::move(presenter)) {}

void DesktopAdNetwork::setAnswers(LoadAnswer onLoad, ShowAnswer onShow) {
    onLoad_ = std::move(onLoad);
    onShow_ = std::move(onShow);
}

void DesktopAdNetwork::load(AdKind kind) {
    if (slot(kind).loading || slot(kind).loaded) {
        return;
    }
    slot(kind).loading = true;
    timers_.callLater(settings_.loadDelayMs, alive_, [this, kind] {
        const bool filled = random_.nextDouble() < settings_.fillRate;
        // The slot is settled before the answer goes out, so a handler may call load() again at
        // once after a miss.
        slot(kind).loading = false;
        slot(kind).loaded = filled;
        if (onLoad_) {
            onLoad_(kind, filled);
        }
    });
}

bool DesktopAdNetwork::show(AdKind kind) {
    if (!slot(kind).loaded || !presenter_) {
        return false;
    }
    slot(kind).loaded = false;
    // The presenter may call back after this object is gone; the weak copy lets that answer be
    // dropped.
    std::weak_ptr<bool> alive = alive_;
    presenter_->present(name_, kind, [this, alive, kind](bool watchedToEnd) {
        if (alive.lock() && onShow_) {
            onShow_(kind, watchedToEnd);
        }
    });
    return true;
}

} // namespace platform
