/*
 * Stacks a tap cell, a highlight and two icons into a two-look clip, with an optional badge on
 * top. The clip's origin is the tab's centre, so the pictures are placed by negative offsets. Once
 * built, the tab is passive: the menu screen switches its look and reads from it which screen to
 * open.
 */
#include "game/menus/BottomBarTab.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(keyrush::BottomBarTab, "keyrush.display.ui.bottombar::BottomBarTab")

namespace keyrush {

BottomBarTab::BottomBarTab(const std::string& tabName, const std::string& art, std::string screenClass,
                           bool withBadge)
    : Clip(2)
    , screenClassName(std::move(screenClass)) {
    setName(tabName);
    // A tap anywhere in the tab's cell counts, not only on the icon's strokes.
    auto cell = std::make_shared<platform::Bitmap>("keyrush.display.ui.BottomBarTabCell");
    cell->setPosition(-WIDTH / 2.0, -HEIGHT / 2.0);
    addChild(cell);
    auto highlight = std::make_shared<platform::Bitmap>("keyrush.display.ui.BottomBarTabHighlight");
    // The highlight starts 12 outside the cell on the left and top: x = -66 - 12 = -78, y = -44 -
    // 12 = -56.
    highlight->setPosition(-WIDTH / 2.0 - 12.0, -HEIGHT / 2.0 - 12.0);
    addLookPart(highlight, {LOOK_CURRENT});
    for (const auto& [look, suffix] :
         {std::pair{LOOK_NORMAL, "Normal"}, std::pair{LOOK_CURRENT, "Current"}}) {
        auto icon = std::make_shared<platform::Bitmap>("keyrush.display.ui.BottomBarTab" + art + suffix);
        icon->setPosition(-28.0, -28.0);
        addLookPart(icon, {look});
    }
    if (withBadge) {
        alertIcon = std::make_shared<halcyon::AlertIcon>();
        alertIcon->setName("alertIcon");
        alertIcon->setScale(0.36);
        alertIcon->setPosition(32.0, -28.0);
        alertIcon->setVisible(false);
        addChild(alertIcon);
    }
    // Has to follow the last addChild, since it reaches only children present by then. With the
    // children out of the way the tab itself is the target of a tap.
    for (int i = 0; i < numChildren(); ++i) {
        getChildAt(i)->setMouseEnabled(false);
    }
    setMouseChildren(false);
    gotoAndStop(LOOK_NORMAL);
}

} // namespace keyrush
