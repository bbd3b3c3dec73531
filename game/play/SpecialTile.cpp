#include "game/play/SpecialTile.hpp"

#include "framework/display/ViewPort.hpp"
#include "game/play/TileGeometry.hpp"

namespace keyrush {

namespace {
std::shared_ptr<platform::Bitmap> stretched(const std::string& name) {
    auto bitmap = std::make_shared<platform::Bitmap>(name);
    const auto b = bitmap->contentBounds();
    // The drawing is one row of the 4:3 screen; it grows with the row on taller screens.
    const double h = TileGeometry::TILE_HEIGHT;
    bitmap->setScaleX(b.width > 0 ? TileGeometry::TILE_WIDTH / b.width : 1.0);
    bitmap->setScaleY(b.height > 0 ? h / b.height : 1.0);
    bitmap->setPosition(-TileGeometry::TILE_WIDTH / 2.0, -h);
    return bitmap;
}
} // namespace

SpecialTile::SpecialTile(const std::string& bodyName, const std::string& highlightName)
    : platform::Clip(2) {
    setMouseEnabled(false);
    setMouseChildren(false);
    data.lengthInTicks = 1.0;
    addChild(stretched(bodyName));
    highlight = addChild(stretched(highlightName));
    highlight->setName("highlight");
    highlight->setVisible(false);
    gotoAndStop(halcyon::ViewPort::getInstance().proportion() > 1.5 ? 1 : 2);
}

double SpecialTile::getHeight() const {
    return TileGeometry::TILE_HEIGHT;
}

std::shared_ptr<platform::Bitmap> SpecialTile::addCentred(const std::string& name, double centreY) {
    auto bitmap = addChild(std::make_shared<platform::Bitmap>(name));
    const auto b = bitmap->contentBounds();
    bitmap->setPosition(-b.width / 2.0, centreY - b.height / 2.0);
    return bitmap;
}

} // namespace keyrush
