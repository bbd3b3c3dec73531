/*
 * Keeps four pictures in one clip and shows one of them, the coin at first, with the array order
 * matching the look constants.
 */
#include "game/menus/ItemIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::ItemIcon, "keyrush.display.ui::ItemIcon")

namespace keyrush {

ItemIcon::ItemIcon()
    : Clip(4) {
    const char* looks[] = {"Coin", "Note", "Star", "Video"};
    for (int i = 0; i < 4; ++i) {
        auto art = std::make_shared<platform::Bitmap>(std::string("keyrush.display.ui.ItemIcon") + looks[i]);
        art->setPosition(-SIZE / 2.0, -SIZE / 2.0);
        addLookPart(art, {i + 1});
    }
    setMouseChildren(false);
    gotoAndStop(1);
}

// Currency numbers are not look numbers: 5 maps to look 4, so the value cannot go straight to
// gotoAndStop(). 4 or an unknown number changes nothing.
void ItemIcon::setCurrency(int currency) {
    switch (currency) {
    case 1:
        gotoAndStop(COIN);
        break;
    case 2:
        gotoAndStop(NOTE);
        break;
    case 3:
        gotoAndStop(STAR);
        break;
    case 5:
        gotoAndStop(VIDEO);
        break;
    default:
        break;
    }
}

} // namespace keyrush
