#pragma once

#include "game/display/tiles/parts/TilePart.hpp"

namespace keyrush {

// Top part: "TileTop", long look "TileTopLong".
class TileTop : public TilePart {
public:
    TileTop();
};

} // namespace keyrush
