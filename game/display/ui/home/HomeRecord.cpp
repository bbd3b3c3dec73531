/*
 * Shows the record picture centred on its origin, so turning and scaling happen about its middle,
 * and remembers the last album id given, starting from -1.
 */
#include "game/display/ui/home/HomeRecord.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(keyrush::HomeRecord, "keyrush.display.ui.home::HomeRecord")

namespace keyrush {

HomeRecord::HomeRecord() {
    auto art = platform::Bitmap::centredOnOrigin("keyrush.display.ui.HomeRecord");
    art->setSmoothing(true);
    addChild(art);
    setMouseChildren(false);
}

void HomeRecord::setAlbum(int albumId) {
    if (albumId == displayingAlbum) {
        return;
    }
    displayingAlbum = albumId;
}

} // namespace keyrush
