#pragma once

#include "game/songplayer/AlbumArt.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <memory>

namespace keyrush {

// A record with an album picture on its label, centred on its position. The song player
// turns it while music plays; the home screen shows the selected song's album on it.
class Disco : public platform::Container {
public:
    // Where the album picture lies on the record, and its scale.
    static constexpr double ALBUM_X = -85.25;
    static constexpr double ALBUM_Y = -85.5;
    static constexpr double ALBUM_SCALE = 0.9;
    // The record's radius in design units.
    static constexpr double RADIUS = 160.0;

    Disco();

    // Shows the album's picture; the picture is replaced only when the album changes.
    void setAlbum(int albumId);

    int displayingAlbum = -1;
    std::shared_ptr<AlbumArt> bitmap; // made on first use

private:
    std::shared_ptr<platform::Bitmap> record_;
    std::shared_ptr<platform::Bitmap> spindle_;
};

} // namespace keyrush
