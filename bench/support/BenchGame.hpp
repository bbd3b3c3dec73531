#pragma once

#include "framework/templates/Game.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/sound/ChosenGame.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace bench {

// The application around a benchmarked game screen: the game the bench chose, a clock it moves, a seeded
// draw, notes only counted, nothing reported.
class BenchGame : public halcyon::Game, public keyrush::GameEnvironment {
public:
    using halcyon::Game::Game;
    [[nodiscard]] std::shared_ptr<const keyrush::ChosenGame> chosenGame() const override { return chosen; }
    [[nodiscard]] double nowMilliseconds() const override { return now; }
    [[nodiscard]] double nextRandom() override {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11U) * 0x1.0p-53;
    }
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override { return values; }
    [[nodiscard]] std::optional<double> dueTimeBefore(double secondsAgo) const override {
        return now / 1000.0 - secondsAgo;
    }
    void onNotePlayed(const keyrush::Note& /*note*/, std::optional<double> /*due*/, double /*rowTick*/,
                      const keyrush::AudioCache* /*player*/) override {
        ++heard;
    }
    void onGameLost() override {}
    void debugLine(const std::string& /*line*/) override {}

    std::shared_ptr<keyrush::ChosenGame> chosen;
    double now = 0.0;
    std::uint64_t seed = 7;
    std::uint64_t heard = 0;
    halcyon::DebugSwitches::Values values;
};

} // namespace bench
