#pragma once

#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// A round badge with a picture, centred on its position. The sound and notification looks
// carry an inner mark (look 1 on, 2 off), which goes back to on whenever the outer look is set.
class InfoIcon : public platform::Clip {
public:
    static constexpr int FREE = 1;
    static constexpr int TWITTER = 2;
    static constexpr int GAME_CENTER = 3;
    static constexpr int SONG = 4;
    static constexpr int HEADPHONES = 5;
    static constexpr int INFO = 6;
    static constexpr int GRAPHIC = 7;
    static constexpr int SHARE = 8;
    static constexpr int STAR = 9;
    static constexpr int SOUND = 10;
    static constexpr int NOTIFICATIONS = 11;
    static constexpr int LOOKS = 11;

    static constexpr int INNER_ON = 1;
    static constexpr int INNER_OFF = 2;

    InfoIcon();

    [[nodiscard]] int frame() const { return Clip::frame(); }
    // Also puts the inner mark back to on, even when the look stays the same.
    void setFrame(int look);

    std::shared_ptr<platform::Clip> innerIcon;

protected:
    void onFrame(int look) override;
};

} // namespace keyrush
