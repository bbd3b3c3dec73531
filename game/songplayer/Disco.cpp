/*
 * Stacks a record, the album picture and a spindle, in that drawing order. The album picture is
 * made by the first setAlbum() call that changes the id and only gets a new source after that.
 */
#include "game/songplayer/Disco.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/songplayer/ImageCache.hpp"

HALCYON_REGISTER_CLASS(keyrush::Disco, "keyrush.display.ui.songplayer::Disco")

namespace keyrush {

Disco::Disco() {
    record_ = platform::Bitmap::centredOnOrigin("keyrush.display.ui.DiscoRecord");
    addChild(record_);
    spindle_ = platform::Bitmap::centredOnOrigin("keyrush.display.ui.DiscoSpindle");
    addChild(spindle_);
    setMouseChildren(false);
}

void Disco::setAlbum(int albumId) {
    if (albumId == displayingAlbum) {
        return;
    }
    displayingAlbum = albumId;
    auto picture = ImageCache::getInstance().getAlbumBitmapData(albumId);
    if (!bitmap) {
        bitmap = std::make_shared<AlbumArt>(std::move(picture));
        bitmap->setScale(ALBUM_SCALE);
        bitmap->setPosition(ALBUM_X, ALBUM_Y);
        bitmap->setSmoothing(true);
        // Inserted at the spindle's index, the picture lies above the record and below the
        // spindle.
        addChildAt(bitmap, getChildIndex(spindle_));
    } else {
        bitmap->setSource(std::move(picture));
    }
}

} // namespace keyrush
