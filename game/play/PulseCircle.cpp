/*
 * Draws a marker of three nested pictures that rests as ring and dot and, on pulse, bursts
 * outwards and fades. reset returns it to the resting state from any point of the burst and places
 * it from partY, so partY must be set first.
 */
#include "game/play/PulseCircle.hpp"

#include "framework/tweens/Animations.hpp"

namespace keyrush {

namespace {

// The pictures are drawn around their centre; scale about it by nesting in the circle.
std::shared_ptr<platform::Container> holder(const std::shared_ptr<platform::Bitmap>& picture) {
    auto c = std::make_shared<platform::Container>();
    c->addChild(picture);
    return c;
}
} // namespace

PulseCircle::PulseCircle() {
    setMouseEnabled(false);
    setMouseChildren(false);
    auto ring = platform::Bitmap::centredOnOrigin("keyrush.display.bmp.CircleBorder");
    auto white = platform::Bitmap::centredOnOrigin("keyrush.display.bmp.CircleWhite");
    auto dot = platform::Bitmap::centredOnOrigin("keyrush.display.bmp.CircleDot");
    ring_ = ring;
    white_ = white;
    dot_ = dot;
    // The order is part of the contract: reset and pulse fetch ring, white and dot as children 0,
    // 1 and 2.
    addChild(holder(ring));
    addChild(holder(white));
    addChild(holder(dot));
    reset();
}

void PulseCircle::reset() {
    isPulsing = false;
    setY(partY - OFFSET_ABOVE_PART);
    // Running tweens are stopped first; otherwise they would go on overwriting the scale and alpha
    // set below.
    for (int i = 0; i < numChildren(); ++i) {
        halcyon::Animations::stop(getChildAt(i));
    }
    auto ring = getChildAt(0);
    auto white = getChildAt(1);
    auto dot = getChildAt(2);
    white->setScale(0.3);
    white->setAlpha(1.0);
    white->setVisible(false);
    dot->setVisible(true);
    dot->setAlpha(1.0);
    ring->setVisible(true);
    ring->setScale(1.0);
    ring->setAlpha(1.0);
}

void PulseCircle::pulse(bool tallScreen) {
    // A hidden marker starts no tweens and keeps isPulsing as it was.
    if (!visible()) {
        return;
    }
    isPulsing = true;
    auto ring = getChildAt(0);
    auto white = getChildAt(1);
    auto dot = getChildAt(2);
    white->setVisible(true);
    white->setScale(0.0);
    dot->setVisible(false);
    auto& engine = halcyon::Animations::engine();
    using A = halcyon::Animations;
    const double time = tallScreen ? 0.3 : 0.1;
    const double ringScale = tallScreen ? 6.0 : 3.0;
    const double whiteScale = tallScreen ? 4.0 : 2.0;
    // On a tall screen ring and white grow from 0.1 to 0.4 seconds while white fades from 0.2 to
    // 0.5; otherwise growth ends at 0.2, just as the fade begins.
    engine.to(ring, time, {{A::scaleX(), ringScale}, {A::scaleY(), ringScale}, {A::alpha(), 0.0}},
              platform::TweenOptions{.delay = 0.1});
    engine.to(white, time, {{A::scaleX(), whiteScale}, {A::scaleY(), whiteScale}},
              platform::TweenOptions{.delay = 0.1});
    engine.fromTo(white, time, {{A::alpha(), 0.9, 0.0}}, platform::TweenOptions{.delay = 0.2});
}

} // namespace keyrush
