#pragma once

#include "game/play/SpecialTile.hpp"

namespace keyrush {

// A coin tile of the bonus stage.
class BonusTile : public SpecialTile {
public:
    BonusTile();
    void reset();
};

} // namespace keyrush
