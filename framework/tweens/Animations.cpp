/*
 * Stops value animations for one display tree or for the whole run, through the engine obtained
 * from Core.
 */
#include "framework/tweens/Animations.hpp"

#include "framework/Core.hpp"
#include "platform/display/Container.hpp"

namespace halcyon {

platform::TweenEngine& Animations::engine() {
    return Core::getInstance().tweens();
}

void Animations::stopTree(platform::DisplayObject& root) {
    auto& tweens = engine();
    // An object not held by a shared_ptr has no weak self to match by, so it is skipped, yet its
    // children are still visited.
    auto self = root.weak_from_this();
    if (!self.expired()) {
        tweens.stopTarget(std::weak_ptr<const void>(self));
    }
    if (auto* container = root.asContainer()) {
        for (const auto& child : container->children()) {
            stopTree(*child);
        }
    }
}

void Animations::stopAll() {
    engine().stopAll();
}

} // namespace halcyon
