/*
 * Keeps the pictures of a tile part as children of one container and switches between them by
 * visibility, so changing the look creates nothing.
 */
#include "game/play/TilePart.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

TilePart::TilePart(const std::string& normalName, const std::string& longName, bool withMusicIcon) {
    setMouseEnabled(false);
    setMouseChildren(false);
    normal_ = addChild(std::make_shared<TileBody>(normalName));
    if (!longName.empty()) {
        long_look_ = addChild(std::make_shared<TileBody>(longName));
        long_look_->setVisible(false);
    }
    if (withMusicIcon) {
        music_ = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileMusic"));
        music_->setVisible(false);
    }
}

void TilePart::setLong(bool on) {
    // A part without a long look keeps its normal picture, and isLongLook stays false.
    if (!long_look_) {
        return;
    }
    long_ = on;
    normal_->setVisible(!on);
    long_look_->setVisible(on);
    if (music_) {
        music_->setVisible(on);
    }
}

void TilePart::setBodyOffset(double n, double half) {
    offset_ = n;
    // The hidden look is sized too, so setLong needs no new layout.
    normal_->setBodyHeight(half, n);
    if (long_look_) {
        long_look_->setBodyHeight(half, n);
    }
    if (music_) {
        const auto b = music_->contentBounds();
        // Centres the icon across the tile, its middle 6 units below that of the half row: y = -58
        // for half 128.
        music_->setPosition(-b.width / 2.0, -half / 2.0 - b.height / 2.0 + 6.0);
    }
}

} // namespace keyrush
