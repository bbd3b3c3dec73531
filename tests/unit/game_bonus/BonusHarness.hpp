#pragma once

// The wheel screen on a virtual clock: the one game harness with an application object that
// routes the trusted date's hooks to the wheel screen as the game's does and draws the wheel from
// a script, a held trusted date run on that clock, recorded sounds, a desktop-like video network.
#include "framework/natives/Notifications.hpp"
#include "game/bonus/BonusScreen.hpp"
#include "tests/support/GameHarness.hpp"

namespace keyrush::testing {

using BonusSounds = EffectRecorder;
using VideoReadyNetwork = VideoRecorder;

// The application object as the wheel screen meets it.
class WheelGame : public halcyon::Game, public BonusEnvironment {
public:
    using Game::Game;
    void onServerDateGot() override {
        if (auto wheel = currentScreenAs<BonusScreen>()) {
            wheel->onDateGot();
        }
    }
    void onServerDateError() override {
        if (auto wheel = currentScreenAs<BonusScreen>()) {
            wheel->onDateError();
        }
    }
    double nextWheelDraw() override {
        if (draws.empty()) {
            return 0.0;
        }
        const double r = draws.front();
        draws.pop_front();
        return r;
    }
    void onWheelPaid(int index, const WheelOption& option, const std::string& message) override {
        paid.push_back({index, option.kind, option.value, message});
    }
    struct Paid {
        int index;
        WheelOption::Kind kind;
        int value;
        std::string message;
    };
    std::deque<double> draws;
    std::vector<Paid> paid;
};

class BonusHarness : public GameHarness<WheelGame> {
protected:
    static constexpr std::int64_t kHour = 3600000;
    // 2026-12-24 10:00:30 UTC.
    static constexpr std::int64_t kNow = 1798106430000LL;

    void SetUp() override {
        makeFolder("keyrush-bonus");
        start();
    }

    // A new launch of the program on the same saved record.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void restart(Change change = [](nlohmann::ordered_json&) {}) {
        stop();
        start(change);
    }

    template <class Change = void (*)(nlohmann::ordered_json&)>
    void start(Change change = [](nlohmann::ordered_json&) {}) {
        startFrame();
        recordSounds();
        loadConfiguration(change);
        addVideoNetwork();
        countMelodyNotes();
        runDateOnClock();
    }

    void stop() { stopFrame(); }

    static void resetAll() { resetSingletons(); }

    // The shipped configuration with changes to its document; then the saved progress.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        auto document = shippedDocument();
        change(document);
        loadDocument(document);
        if (HasFatalFailure()) {
            return;
        }
        openProgress();
    }

    std::shared_ptr<BonusScreen> openWheel() {
        halcyon::NavigationController::getInstance().switchScreen<BonusScreen>();
        frames(30);
        return std::dynamic_pointer_cast<BonusScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
    }
};

} // namespace keyrush::testing
