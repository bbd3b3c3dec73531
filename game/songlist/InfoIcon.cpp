/*
 * Draws a badge whose look number picks one of eleven pictures, with a small on/off mark added for
 * the sound and notifications looks. A caller that wants the mark off has to set it after the
 * outer look, since both setFrame and onFrame turn it back on.
 */
#include "game/songlist/InfoIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <array>
#include <string>

HALCYON_REGISTER_CLASS(keyrush::InfoIcon, "keyrush.display.ui.music::InfoIcon")

namespace keyrush {

namespace {
// The order must match the look constants, as index i becomes look i + 1: "Sound" at index 9 is
// SOUND, 10.
constexpr std::array<const char*, InfoIcon::LOOKS> kLookArt = {
    "Free",    "Twitter", "GameCenter", "Song",  "Headphones",   "Info",
    "Graphic", "Share",   "Star",       "Sound", "Notifications"};
} // namespace

InfoIcon::InfoIcon()
    : Clip(LOOKS) {
    for (int i = 0; i < LOOKS; ++i) {
        addLookPart(platform::Bitmap::centredOnOrigin(std::string("keyrush.display.ui.InfoIcon") +
                                                      kLookArt[static_cast<std::size_t>(i)]),
                    {i + 1});
    }
    innerIcon = std::make_shared<platform::Clip>(2);
    innerIcon->setName("innerIcon");
    innerIcon->addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.InfoIconInnerOn"),
                           {INNER_ON});
    innerIcon->addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.InfoIconInnerOff"),
                           {INNER_OFF});
    innerIcon->setPosition(24.0, 24.0);
    addLookPart(innerIcon, {SOUND, NOTIFICATIONS});
    setMouseChildren(false);
    gotoAndStop(1);
}

void InfoIcon::setFrame(int look) {
    gotoAndStop(look);
    innerIcon->gotoAndStop(INNER_ON);
}

void InfoIcon::onFrame(int /*look*/) {
    innerIcon->gotoAndStop(INNER_ON);
}

} // namespace keyrush
