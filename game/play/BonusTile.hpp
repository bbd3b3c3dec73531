#pragma once

#include "game/play/SpecialTile.hpp"

namespace keyrush {

// A coin tile of the bonus stage.
class BonusTile : public SpecialTile {
public:
    explicit BonusTile(double tileHeight);
    void reset();
};

} // namespace keyrush
