/*
 * Builds a clip of centred note pictures, one per look, that ignores the pointer.
 */
#include "game/songlist/MusicIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::MusicIcon, "keyrush.display.ui.music::MusicIcon")

namespace keyrush {

MusicIcon::MusicIcon()
    : Clip(LOOKS) {
    // Looks and picture names both count from 1, so raising LOOKS calls for another numbered
    // picture.
    for (int i = 1; i <= LOOKS; ++i) {
        addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.MusicIcon" + std::to_string(i)),
                    {i});
    }
    setMouseEnabled(false);
    setMouseChildren(false);
    gotoAndStop(1);
}

} // namespace keyrush
