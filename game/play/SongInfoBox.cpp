/*
 * Builds a clip with one box picture and one label common to its three looks, plus an icon for
 * each look, so changing the frame swaps the icon and leaves the text alone.
 */
#include "game/play/SongInfoBox.hpp"

#include "platform/display/Bitmap.hpp"

namespace keyrush {

SongInfoBox::SongInfoBox()
    : platform::Clip(3) {
    const char* icons[] = {"keyrush.display.bmp.InfoIconSong", "keyrush.display.bmp.InfoIconInstrument",
                           "keyrush.display.bmp.InfoIconScore"};
    auto box = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.InfoBox"));
    // Half of BOX_WIDTH to the left, so the box spans -260 to 260 around the clip's origin.
    box->setPosition(-260.0, -34.0);
    for (int look = 1; look <= 3; ++look) {
        auto icon = std::make_shared<platform::Bitmap>(icons[look - 1]);
        icon->setPosition(-244.0, -22.0);
        // Looks count from 1 and the array from 0: look 2 gets icons[1].
        addLookPart(icon, {look});
    }
    auto style = platform::TextStyle::boldCentred("Comfortaa", TEXT_SIZE, 0x2B2626, TEXT_WIDTH);
    style.minSize = MIN_TEXT_SIZE; // a long song name shrinks, then ends in an ellipsis
    label = addChild(std::make_shared<platform::TextLabel>(style));
    label->setPosition(-190.0, -21.0);
}

} // namespace keyrush
