#pragma once

#include "game/play/GameEnvironment.hpp"

#include <cstdint>

namespace keyrush {

// Stands in when a game screen is made outside an application that provides the run's
// services: the steady clock, a fixed random stream, no sound clock, nothing reported.
class QuietEnvironment final : public GameEnvironment {
public:
    // The store's.
    [[nodiscard]] std::shared_ptr<const ChosenGame> chosenGame() const override;
    [[nodiscard]] double nowMilliseconds() const override;
    [[nodiscard]] double nextRandom() override;
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override { return switches_; }
    [[nodiscard]] std::optional<double> dueTimeBefore(double /*secondsAgo*/) const override {
        return std::nullopt;
    }
    void onNotePlayed(const Note& /*note*/, std::optional<double> /*dueSeconds*/, double /*rowTick*/,
                      const AudioCache* /*player*/) override {}
    void onGameLost() override {}
    void debugLine(const std::string& /*line*/) override {}

private:
    std::uint64_t state_ = 1;
    halcyon::DebugSwitches::Values switches_;
};

} // namespace keyrush
