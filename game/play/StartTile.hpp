#pragma once

#include "game/play/SpecialTile.hpp"

namespace keyrush {

// The tile the player taps to start a game; its label reads "START".
class StartTile : public SpecialTile {
public:
    explicit StartTile(double tileHeight);
};

} // namespace keyrush
