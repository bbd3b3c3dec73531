/*
 * Shows a rating as a row of two-look star clips. setValue() compares each star's current look
 * with the new value and touches just those that differ, so setting the same value again starts no
 * animation.
 */
#include "game/play/StarHud.hpp"

#include "framework/tweens/Animations.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

namespace keyrush {

namespace {
std::shared_ptr<platform::Clip> makeStar(int i) {
    auto star = std::make_shared<platform::Clip>(2);
    star->setName("star" + std::to_string(i));
    for (int look = 1; look <= 2; ++look) {
        // Both pictures are centred on the star's origin, so scaling swells it in place.
        star->addLookPart(platform::Bitmap::centredOnOrigin(look == 1 ? "keyrush.display.bmp.StarOff"
                                                                      : "keyrush.display.bmp.StarOn"),
                          {look});
    }
    star->gotoAndStop(1);
    return star;
}
} // namespace

StarHud::StarHud()
    : platform::Clip(1) {
    setMouseEnabled(false);
    setMouseChildren(false);
    for (int i = 0; i < STARS; ++i) {
        auto star = addChild(makeStar(i));
        // 2 is the middle index of five stars, giving x = -148, -74, 0, 74 and 148.
        star->setX((i - 2) * STAR_SPACING);
        stars_[static_cast<std::size_t>(i)] = star;
    }
}

void StarHud::setValue(int value) {
    value_ = value;
    using A = halcyon::Animations;
    for (int i = 0; i < STARS; ++i) {
        auto& star = stars_[static_cast<std::size_t>(i)];
        const bool lit = star->frame() == 2;
        // Going from 1 to 3 lights and bounces star1 and star2 and leaves star0 alone. A value
        // above STARS lights the whole row; zero or less lights none.
        if (i < value && !lit) {
            star->gotoAndStop(2);
            A::engine()
                .sequence(std::static_pointer_cast<platform::DisplayObject>(star))
                .to(0.15, {{A::scaleX(), STAR_SCALE_UP}, {A::scaleY(), STAR_SCALE_UP}})
                .to(0.15, {{A::scaleX(), STAR_SCALE_DOWN}, {A::scaleY(), STAR_SCALE_DOWN}},
                    platform::TweenOptions{.delay = 0.15})
                .start();
        } else if (i >= value && lit) {
            // A star goes out at once, without a tween.
            star->gotoAndStop(1);
        }
    }
}

} // namespace keyrush
