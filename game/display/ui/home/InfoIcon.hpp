#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// A row's round icon, one look per offer. The home screen shows the first five looks' kinds
// it needs: free coins, Twitter, the game services and the song player.
class InfoIcon : public platform::Clip {
public:
    static constexpr int FREE = 1;
    static constexpr int TWITTER = 2;
    static constexpr int GAME_CENTER = 3;
    static constexpr int SONG = 4;
    static constexpr int HEADPHONES = 5;
    static constexpr int LOOKS = 11;
    static constexpr double SIZE = 104.0;

    InfoIcon();

    [[nodiscard]] int frame() const { return Clip::frame(); }
    void setFrame(int look) { gotoAndStop(look); }
};

} // namespace keyrush
