/*
 * Builds a one-row tile from a body and a highlight picture, both stretched to the lane width and
 * row height, with an optional unstretched label in the middle. Derived tiles add the label
 * through addCentred(), and relayout() fits all of them to a new row height.
 */
#include "game/play/SpecialTile.hpp"

#include "framework/display/ViewPort.hpp"
#include "game/play/TileGeometry.hpp"

namespace keyrush {

SpecialTile::SpecialTile(const std::string& bodyName, const std::string& highlightName, double tileHeight)
    : platform::Clip(2)
    , tileHeight_(tileHeight) {
    setMouseEnabled(false);
    setMouseChildren(false);
    data.lengthInTicks = 1.0;
    body_ = addChild(std::make_shared<platform::Bitmap>(bodyName));
    stretch(*body_);
    highlightPicture_ = addChild(std::make_shared<platform::Bitmap>(highlightName));
    stretch(*highlightPicture_);
    highlight = highlightPicture_;
    highlight->setName("highlight");
    highlight->setVisible(false);
    // A proportion of exactly 1.5 gets look 2.
    gotoAndStop(halcyon::ViewPort::getInstance().proportion() > 1.5 ? 1 : 2);
}

// The drawing is one row of the 4:3 screen; it grows with the row on taller screens.
void SpecialTile::stretch(platform::Bitmap& bitmap) const {
    // Scales are set from the picture's own size rather than multiplied, so repeated relayouts do
    // not add up. A picture 200 high in a row of 300 gets 1.5 and spans y -300 to 0.
    const auto b = bitmap.contentBounds();
    bitmap.setScaleX(b.width > 0 ? TileGeometry::TILE_WIDTH / b.width : 1.0);
    bitmap.setScaleY(b.height > 0 ? tileHeight_ / b.height : 1.0);
    bitmap.setPosition(-TileGeometry::TILE_WIDTH / 2.0, -tileHeight_);
}

void SpecialTile::centre(platform::Bitmap& bitmap) const {
    const auto b = bitmap.contentBounds();
    // In a row of 300, a label 100 high starts at -150 - 50 = -200, leaving 100 above and below.
    bitmap.setPosition(-b.width / 2.0, -tileHeight_ / 2.0 - b.height / 2.0);
}

void SpecialTile::relayout(double tileHeight) {
    tileHeight_ = tileHeight;
    stretch(*body_);
    stretch(*highlightPicture_);
    // Tiles that have not called addCentred() have no label.
    if (label_) {
        centre(*label_);
    }
}

std::shared_ptr<platform::Bitmap> SpecialTile::addCentred(const std::string& name) {
    label_ = addChild(std::make_shared<platform::Bitmap>(name));
    centre(*label_);
    return label_;
}

} // namespace keyrush
