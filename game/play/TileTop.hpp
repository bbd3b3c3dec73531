#pragma once

#include "game/play/TilePart.hpp"

namespace keyrush {

// Top part: "TileTop", long look "TileTopLong".
class TileTop : public TilePart {
public:
    TileTop();
};

} // namespace keyrush
