#pragma once

#include "game/bonus/WheelOption.hpp"
#include "platform/display/Clip.hpp"

#include <memory>

namespace platform {
class TextLabel;
}

namespace keyrush {

// One prize picture with its value below: looks 1 to 3 coins (one, two, a pile), 4 to 6 notes
// likewise, 7 a song. The wheel's option clips and the info box's prize are this clip; its
// origin is its centre, its top points away from the wheel's hub.
class BonusItem : public platform::Clip {
public:
    static constexpr int FRAMES = WheelOption::SONG_FRAME;
    static constexpr double LABEL_WIDTH = 150.0;

    BonusItem();

    // The look and label of an option: coins and notes show their value, a song no text.
    void show(const WheelOption& option);

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace keyrush
