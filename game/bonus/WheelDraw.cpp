#include "game/bonus/WheelDraw.hpp"

#include <algorithm>
#include <cmath>

namespace keyrush {

int WheelDraw::indexFor(double r) {
    // floor(x + 0.5) rounds halves upward, unlike std::round on negative values, and r is never
    // negative here anyway; the clamp keeps a bad source from indexing outside the wheel.
    const auto index = static_cast<int>(std::floor(7.0 * r + 0.5));
    return std::clamp(index, 0, 7);
}

WheelOptions WheelDraw::build(const SpinRecord& record, const Random01& random01, const WheelOptions& table) {
    WheelOptions options = table;
    if (!record.hasLockedBonusSong || record.totalWheelSpins <= 0) {
        return options;
    }
    auto turnToSong = [&] {
        auto& option = options.at(static_cast<std::size_t>(indexFor(random01())));
        option.kind = WheelOption::Kind::Song;
        option.value = 0;
    };
    turnToSong();
    if (record.isCurrentSpinExtra) {
        turnToSong();
    }
    if (record.totalWheelSpins % 3 == 0) {
        turnToSong();
    }
    return options;
}

} // namespace keyrush
