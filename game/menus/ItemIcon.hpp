#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// A currency's picture, centred on its position: look 1 coin, 2 note, 3 star, 4 video.
class ItemIcon : public platform::Clip {
public:
    static constexpr int COIN = 1;
    static constexpr int NOTE = 2;
    static constexpr int STAR = 3;
    static constexpr int VIDEO = 4;
    // The art is this wide and high around the centre.
    static constexpr double SIZE = 64.0;

    ItemIcon();

    // Shows the picture of a price currency (1 coins, 2 notes, 3 stars, 5 video); the bonus
    // currency has no picture of its own and keeps the present look.
    void setCurrency(int currency);
};

} // namespace keyrush
