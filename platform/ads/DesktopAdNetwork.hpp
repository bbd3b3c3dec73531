#pragma once

#include "platform/ads/AdKind.hpp"
#include "platform/ads/AdPresenter.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TimerScheduler;
class Random;

// The desktop stand-in for an ad network's service: a load is answered after a delay,
// filled or not by the network's fill rate, and a filled ad is shown by the presenter.
// Each network's SDK layer turns these answers into that network's own events.
class DesktopAdNetwork {
public:
    struct Settings {
        double fillRate = 1.0; // chance that a load is filled
        std::int64_t loadDelayMs = 400;
    };
    using LoadAnswer = std::function<void(AdKind kind, bool filled)>;
    using ShowAnswer = std::function<void(AdKind kind, bool watchedToEnd)>;

    DesktopAdNetwork(std::string name, Settings settings, TimerScheduler& timers, Random& random,
                     std::shared_ptr<AdPresenter> presenter);

    void setAnswers(LoadAnswer onLoad, ShowAnswer onShow);
    void setSettings(Settings settings) { settings_ = settings; }

    // One load at a time per kind; a load while one is on its way is ignored.
    void load(AdKind kind);
    // Shows the loaded ad of that kind; false when none is loaded (nothing happens).
    bool show(AdKind kind);
    [[nodiscard]] bool isLoaded(AdKind kind) const { return slot(kind).loaded; }
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    struct Slot {
        bool loading = false;
        bool loaded = false;
    };
    [[nodiscard]] Slot& slot(AdKind kind) { return slots_[static_cast<std::size_t>(kind)]; }
    [[nodiscard]] const Slot& slot(AdKind kind) const { return slots_[static_cast<std::size_t>(kind)]; }

    std::string name_;
    Settings settings_;
    TimerScheduler& timers_;
    Random& random_;
    std::shared_ptr<AdPresenter> presenter_;
    std::array<Slot, 2> slots_{};
    LoadAnswer onLoad_;
    ShowAnswer onShow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
