/*
 * Stacks a nine-look icon on a two-look background and switches the button between released and
 * pressed. setup() picks the icon, setPressed() changes look and scale, and tweenOn() brings a
 * hidden button back.
 */
#include "framework/display/ui/RoundButton.hpp"

#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(halcyon::RoundButton, "halcyon.display.ui::RoundButton")

namespace halcyon {

RoundButton::RoundButton()
    : Clip(2) {
    auto normal = std::make_shared<platform::Bitmap>("halcyon.display.ui.RoundButtonNormal");
    auto pressed = std::make_shared<platform::Bitmap>("halcyon.display.ui.RoundButtonPressed");
    normal->setPosition(-60, -60);
    pressed->setPosition(-60, -60);
    addLookPart(normal, {1});
    addLookPart(pressed, {2});
    icon = std::make_shared<platform::Clip>(9);
    icon->setName("icon");
    // The order must match the ICON_ constants: index i becomes look i + 1, so "Pause" at index 5
    // is ICON_PAUSE, 6.
    const char* looks[] = {"Arrow", "Info", "Filter",  "Advance", "CheckMark",
                           "Pause", "Play", "Forward", "Backward"};
    for (int i = 0; i < 9; ++i) {
        auto art =
            std::make_shared<platform::Bitmap>(std::string("halcyon.display.ui.RoundButtonIcon") + looks[i]);
        art->setPosition(-60, -60);
        icon->addLookPart(art, {i + 1});
    }
    addChild(icon);
    gotoAndStop(1);
}

void RoundButton::setup(int iconLook) {
    icon->gotoAndStop(iconLook);
    gotoAndStop(1);
    setMouseChildren(false);
}

void RoundButton::setPressed(bool pressed, bool scale) {
    isPressed = pressed;
    gotoAndStop(pressed ? 2 : 1);
    // PRESSED_SCALE replaces targetScale instead of multiplying it: with a target of 1.2 a press
    // gives 0.65 and the release 1.2.
    if (scale) {
        setScale(pressed ? PRESSED_SCALE : targetScale);
    }
}

void RoundButton::tweenOn() {
    if (!visible()) {
        auto self = std::static_pointer_cast<platform::DisplayObject>(shared_from_this());
        Animations::engine().stopTarget(self);
        setVisible(true);
        setScale(1.0);
        platform::TweenOptions options;
        options.ease = platform::Ease::BackOut;
        Animations::engine().to<platform::DisplayObject>(
            self, 0.35, {{Animations::scaleX(), targetScale}, {Animations::scaleY(), targetScale}},
            std::move(options));
    }
    // Passing false leaves the scale to the tween just started. A button that was already visible
    // also ends released, with its scale untouched.
    setPressed(false, false);
}

} // namespace halcyon
