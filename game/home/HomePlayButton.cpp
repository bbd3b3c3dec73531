/*
 * Builds the large play button from one centred picture and a text label laid over it. The label
 * ignores the pointer, so presses belong to the button.
 */
#include "game/home/HomePlayButton.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/home/HomeArt.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"

HALCYON_REGISTER_CLASS(keyrush::HomePlayButton, "keyrush.display.ui.home::HomePlayButton")

namespace keyrush {

HomePlayButton::HomePlayButton() {
    addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.HomePlayButton"), {1});
    // Centred in the pill beside its play mark.
    constexpr double box = WIDTH - 120.0;
    label = std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred(HomeArt::DISPLAY_FACE, 44.0, HomeArt::WHITE, box));
    label->setName("label");
    // The box is 340 wide and runs from -140 to 200, so the text centres 30 right of the middle.
    label->setPosition(-box / 2.0 + 30.0, -30.0);
    label->setMouseEnabled(false);
    addChild(label);
    setMouseChildren(false);
    gotoAndStop(1);
}

} // namespace keyrush
