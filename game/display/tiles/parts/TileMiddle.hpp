#pragma once

#include "game/display/tiles/parts/TilePart.hpp"

namespace keyrush {

// Middle part: "TileMiddle" only.
class TileMiddle : public TilePart {
public:
    TileMiddle();
};

} // namespace keyrush
