/*
 * Gives static access to the tween engine: stopping by target, by tree or altogether, and
 * ready-made properties to animate. Nothing is stored here; the engine is fetched from the Core on
 * each call.
 */
#pragma once

#include "platform/display/DisplayObject.hpp"
#include "platform/tween/TweenEngine.hpp"
#include "platform/tween/TweenProperty.hpp"

#include <memory>

namespace halcyon {

// The framework's way to the run's value animations (Core's engine).
class Animations {
public:
    Animations() = delete;

    [[nodiscard]] static platform::TweenEngine& engine();
    // A null target is ignored, so callers can pass a pointer that was never set.
    template <class T> static void stop(const std::shared_ptr<T>& target) {
        if (target) {
            engine().stopTarget(target);
        }
    }
    // Stops the animations of an object and of everything inside it.
    static void stopTree(platform::DisplayObject& root);
    static void stopAll();

    // This and the four below fix the type to DisplayObject, so properties for different kinds of
    // object share one type.
    static platform::TweenProperty<platform::DisplayObject> alpha() {
        return platform::prop::alpha<platform::DisplayObject>();
    }
    static platform::TweenProperty<platform::DisplayObject> x() {
        return platform::prop::x<platform::DisplayObject>();
    }
    static platform::TweenProperty<platform::DisplayObject> y() {
        return platform::prop::y<platform::DisplayObject>();
    }
    static platform::TweenProperty<platform::DisplayObject> scaleX() {
        return platform::prop::scaleX<platform::DisplayObject>();
    }
    static platform::TweenProperty<platform::DisplayObject> scaleY() {
        return platform::prop::scaleY<platform::DisplayObject>();
    }
};

} // namespace halcyon
