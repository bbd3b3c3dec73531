#pragma once

#include <array>

namespace keyrush {

// One segment of the bonus wheel. `rotation` is the spin's duration in seconds: each option's
// duration is chosen so that the disc comes to rest on that option (see WheelMotion).
struct WheelOption {
    enum class Kind { Coins, Notes, Song };

    Kind kind = Kind::Coins;
    int value = 0;
    int frame = 1;
    double rotation = 0.0;

    // The look of the option clip and of the info box's prize picture: coins at their frame,
    // notes at their frame + 3, a song at the last frame.
    [[nodiscard]] int pictureFrame() const {
        switch (kind) {
        case Kind::Coins:
            return frame;
        case Kind::Notes:
            return frame + 3;
        case Kind::Song:
            break;
        }
        return SONG_FRAME;
    }

    static constexpr int SONG_FRAME = 7;
};

using WheelOptions = std::array<WheelOption, 8>;

// The wheel's options in the order of its clips, option1 to option8.
inline constexpr WheelOptions WHEEL_OPTION_TABLE{{
    {WheelOption::Kind::Coins, 30, 1, 6.32},
    {WheelOption::Kind::Notes, 2000, 1, 6.2},
    {WheelOption::Kind::Coins, 50, 1, 6.1},
    {WheelOption::Kind::Coins, 100, 3, 5.99},
    {WheelOption::Kind::Notes, 4000, 1, 5.9},
    {WheelOption::Kind::Notes, 6500, 1, 5.75},
    {WheelOption::Kind::Coins, 150, 1, 5.65},
    {WheelOption::Kind::Notes, 9000, 3, 5.55},
}};

} // namespace keyrush
