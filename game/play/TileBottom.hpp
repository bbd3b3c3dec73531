#pragma once

#include "game/play/TilePart.hpp"

namespace keyrush {

// Bottom part: "TileBottom", long look "TileBottomLong" with the "TileMusic" icon.
class TileBottom : public TilePart {
public:
    TileBottom();
};

} // namespace keyrush
