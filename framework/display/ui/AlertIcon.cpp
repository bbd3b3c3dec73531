/*
 * Builds a badge from three bitmaps, one for each look, and starts on the first.
 */
#include "framework/display/ui/AlertIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(halcyon::AlertIcon, "halcyon.display.ui::AlertIcon")

namespace halcyon {

AlertIcon::AlertIcon()
    : Clip(3) {
    const char* looks[] = {"Exclamation", "Video", "Reward"};
    for (int i = 0; i < 3; ++i) {
        auto art = std::make_shared<platform::Bitmap>(std::string("halcyon.display.ui.AlertIcon") + looks[i]);
        // Puts the badge's origin 70 units in from the left and top of the art.
        art->setPosition(-70, -70);
        addLookPart(art, {i + 1});
    }
    setMouseChildren(false);
    gotoAndStop(1);
}

} // namespace halcyon
