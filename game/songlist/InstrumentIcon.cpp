/*
 * Builds a clip with one centred instrument picture per look, which takes no pointer input and
 * starts on the first look.
 */
#include "game/songlist/InstrumentIcon.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <array>
#include <string>

HALCYON_REGISTER_CLASS(keyrush::InstrumentIcon, "keyrush.display.ui.music::InstrumentIcon")

namespace keyrush {

InstrumentIcon::InstrumentIcon()
    : Clip(LOOKS) {
    // The order must follow the look constants: "Guitar" at index 2 becomes look 3, GUITAR.
    constexpr std::array<const char*, LOOKS> art = {"Piano", "MusicBox", "Guitar", "Marimba", "Harp"};
    for (int i = 0; i < LOOKS; ++i) {
        addLookPart(platform::Bitmap::centredOnOrigin(std::string("keyrush.display.ui.InstrumentIcon") +
                                                      art[static_cast<std::size_t>(i)]),
                    {i + 1});
    }
    setMouseEnabled(false);
    setMouseChildren(false);
    gotoAndStop(1);
}

} // namespace keyrush
