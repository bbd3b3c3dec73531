#pragma once

#include "game/play/TilePart.hpp"

namespace keyrush {

// Middle part: "TileMiddle" only.
class TileMiddle : public TilePart {
public:
    TileMiddle();
};

} // namespace keyrush
