/*
 * Builds the round icon from one centred picture per listed look, so changing the look swaps the
 * picture. It starts on the free look, and its children take no pointer input.
 */
#include "game/display/ui/home/InfoIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(keyrush::InfoIcon, "keyrush.display.ui::InfoIcon")

namespace keyrush {

InfoIcon::InfoIcon()
    : Clip(LOOKS) {
    const std::pair<int, const char*> arts[] = {
        {FREE, "Free"}, {TWITTER, "Twitter"}, {GAME_CENTER, "GameCenter"}, {HEADPHONES, "Headphones"}};
    for (const auto& [look, art] : arts) {
        addLookPart(platform::Bitmap::centredOnOrigin(std::string("keyrush.display.ui.InfoIcon") + art),
                    {look});
    }
    setMouseChildren(false);
    gotoAndStop(FREE);
}

} // namespace keyrush
