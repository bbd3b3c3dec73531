/*
 * Draws a three-look button and moves it between a pulsing offer and a dimmed, still state.
 * setActive() may be called on every refresh, because the pulsing flag keeps a running tween from
 * starting over. Mouse enablement doubles as the state that isActive() reports, so switching it
 * elsewhere changes that answer too.
 */
#include "game/menus/FreeCoinsButton.hpp"

#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::FreeCoinsButton, "keyrush.display.ui.topbar::FreeCoinsButton")

namespace keyrush {

namespace {
using halcyon::Animations;
constexpr double kArtMargin = 16.0;
} // namespace

FreeCoinsButton::FreeCoinsButton()
    : Clip(3) {
    const char* looks[] = {"Active", "Pressed", "Disabled"};
    for (int i = 0; i < 3; ++i) {
        auto art =
            std::make_shared<platform::Bitmap>(std::string("keyrush.display.ui.FreeCoinsButton") + looks[i]);
        art->setPosition(-SIZE / 2.0 - kArtMargin, -SIZE / 2.0 - kArtMargin);
        // Index i fills look i + 1, so the array order must match the LOOK constants.
        addLookPart(art, {i + 1});
    }
    setMouseChildren(false);
    gotoAndStop(LOOK_DISABLED);
}

void FreeCoinsButton::setActive(bool active) {
    if (active) {
        setAlpha(1.0);
        gotoAndStop(LOOK_ACTIVE);
        setMouseEnabled(true);
        if (!pulsing) {
            pulsing = true;
            setScale(1.0);
            // shared_from_this() needs an owning shared_ptr, so the button cannot be made active
            // from its own constructor.
            auto self = shared_from_this();
            Animations::stop(self);
            platform::TweenOptions pulse;
            pulse.repeat = platform::TweenOptions::kForever;
            pulse.yoyo = true;
            Animations::engine().to<platform::DisplayObject>(
                self, 0.3, {{Animations::scaleX(), 1.1}, {Animations::scaleY(), 1.1}}, std::move(pulse));
        }
        return;
    }
    setAlpha(0.8);
    gotoAndStop(LOOK_DISABLED);
    setMouseEnabled(false);
    setScale(1.0);
    // The weak pointer is merely empty when no shared_ptr owns the button, so switching off works
    // at that stage too.
    if (auto self = weak_from_this().lock()) {
        Animations::stop(self);
    }
    pulsing = false;
}

} // namespace keyrush
