/*
 * Forwards the store's chosen game, reads a monotonic clock and generates a repeatable number
 * stream.
 */
#include "game/play/QuietEnvironment.hpp"

#include "game/sound/Store.hpp"

#include <chrono>

namespace keyrush {

std::shared_ptr<const ChosenGame> QuietEnvironment::chosenGame() const {
    return Store::getInstance().chosenGame();
}

double QuietEnvironment::nowMilliseconds() const {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double QuietEnvironment::nextRandom() {
    // Unsigned overflow wraps modulo 2^64; the top 53 bits scaled by 2^-53 give values from 0 to
    // just under 1.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11U) * 0x1.0p-53;
}

} // namespace keyrush
