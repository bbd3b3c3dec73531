/*
 * Stretches one bitmap to the tile width and a chosen height, placed so that it reaches upward
 * from y = 0.
 */
#include "game/play/TileBody.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

TileBody::TileBody(const std::string& linkageName)
    : picture_(std::make_shared<platform::Bitmap>(linkageName)) {
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(picture_);
    setBodyHeight(TileGeometry::ORIGINAL_HALF_TILE_HEIGHT);
}

void TileBody::setBodyHeight(double height, double raise) {
    const auto bounds = picture_->contentBounds();
    const double total = height + raise;
    // Empty bounds keep scale 1 on that axis instead of dividing by zero.
    picture_->setScaleX(bounds.width > 0 ? TileGeometry::TILE_WIDTH / bounds.width : 1.0);
    picture_->setScaleY(bounds.height > 0 ? total / bounds.height : 1.0);
    // Height 128 with raise 4 puts the picture at (-96, -132).
    picture_->setPosition(-TileGeometry::TILE_WIDTH / 2.0, -total);
}

} // namespace keyrush
