#pragma once

namespace keyrush {

class PianoScreen;

// The development mode in which the game plays itself: every song tile pressed a frame before
// it reaches the guideline (both tiles of a pair), every coin tile once it is a row above the
// bottom; a switch may end the game after a number of tiles, to reach the results.
class AutoPlayer {
public:
    explicit AutoPlayer(PianoScreen& screen)
        : screen_(screen) {}

    void step();

private:
    PianoScreen& screen_;
    int played_ = 0;
};

} // namespace keyrush
