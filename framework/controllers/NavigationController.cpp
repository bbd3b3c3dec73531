/*
 * Carries out screen changes. switchScreen stores the request and asks the current screen to
 * leave; once that screen reports back through onScreenReadyToSwitch, the old screen is taken off
 * and a new one built, either at once or at the midpoint of a curtain fade. A generation counter
 * shared by the fade callbacks decides which request may still swap and enter screens. The class's
 * create function runs only when the new screen is needed, so a request holds a recipe and not an
 * instance.
 */
#include "framework/controllers/NavigationController.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/WindowLayout.hpp"
#include "framework/display/ui/TransitionCurtain.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

#include <stdexcept>

HALCYON_REGISTER_CLASS(halcyon::NavigationController, "halcyon.controllers::NavigationController")

namespace halcyon {

// The trial create makes one screen and discards it, so a lookup runs that class's constructor. In
// return, a name whose class cannot be made as a Screen gives nullopt here instead of a null
// screen later.
std::optional<ScreenClass> ScreenClass::byName(std::string_view name) {
    auto type = ClassRegistry::instance().classFromName(name);
    if (!type || !ClassRegistry::instance().create<Screen>(*type)) {
        return std::nullopt;
    }
    const std::type_index found = *type;
    return ScreenClass{found, [found] {
                           return ClassRegistry::instance().create<Screen>(found);
                       }};
}

void NavigationController::switchScreen(const ScreenClass& screenClass, const std::string& transitionType,
                                        double transitionTime, std::uint32_t transitionColor) {
    // Must come before the next assignment: onScreenReadyToSwitch drops listeners by the class
    // saved here.
    previousScreenClass = currentScreenClass;
    currentScreenClass = screenClass;
    transitionType_ = transitionType;
    transitionTime_ = transitionTime;
    transitionColor_ = transitionColor;
    if (currentScreen_) {
        auto leaving = currentScreen_; // keep it alive through its own onExit
        leaving->onExit();
    } else {
        onScreenReadyToSwitch();
    }
}

void NavigationController::disposeCurrentScreen() {
    if (!currentScreen_) {
        return;
    }
    // The member is emptied before removeChild, so code that runs during the removal already sees
    // no current screen, while the local pointer keeps the object alive until the end.
    auto old = std::move(currentScreen_);
    currentScreen_.reset();
    if (auto* parent = old->parent()) {
        parent->removeChild(old.get());
    }
}

void NavigationController::putNewScreen() {
    if (!currentScreenClass || !currentScreenClass->create) {
        return;
    }
    if (Core::exists()) {
        if (const auto& stage = Core::getInstance().stage()) {
            WindowLayout::beforeNewScreen(*stage);
        }
    }
    currentScreen_ = currentScreenClass->create();
    if (Core::exists() && Core::getInstance().game() != nullptr) {
        Core::getInstance().game()->addChild(currentScreen_);
    }
}

// Listeners go before the new screen is built. When a screen is replaced by another of the same
// class, removal by class would otherwise take the newcomer's subscriptions too.
void NavigationController::onScreenReadyToSwitch() {
    if (previousScreenClass) {
        EventManager::getInstance().removeAllEventListenersFromObjectType(previousScreenClass->type);
    }
    Animations::stop(currentScreen_);
    // A switch asked for during a fade takes over from it: the older fade still clears its
    // curtain away but no longer swaps or enters screens (which would enter one twice).
    const std::uint64_t generation = ++switchGeneration_;

    if (transitionType_.empty()) {
        disposeCurrentScreen();
        putNewScreen();
        // The local copy keeps the screen alive if its onEnter starts another switch that replaces
        // currentScreen_.
        if (auto screen = currentScreen_) {
            screen->onEnter();
        }
        return;
    }
    if (transitionType_ != TRANSITION_TYPE_FADE) {
        throw std::invalid_argument("[NavigationController] Transition type not found!");
    }

    auto curtain = std::make_shared<TransitionCurtain>(transitionColor_);
    curtain->setAlpha(0.0);
    StageUIController::getInstance().addComponent(curtain, true); // a fade may start during another

    const double half = transitionTime_ / 2.0;
    // The tweens hold the controller weakly, so a running fade neither prolongs its life nor calls
    // into it once it is gone.
    std::weak_ptr<NavigationController> weakSelf =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    std::weak_ptr<TransitionCurtain> weakCurtain = curtain;

    platform::TweenOptions fadeIn;
    fadeIn.onComplete = [weakSelf, generation] {
        if (auto self = weakSelf.lock(); self && self->switchGeneration_ == generation) {
            self->disposeCurrentScreen();
            self->putNewScreen();
            StageUIController::getInstance().removeAllDialogs();
        }
    };
    Animations::engine().to<platform::DisplayObject>(curtain, half, {{Animations::alpha(), 1.0}},
                                                     std::move(fadeIn));

    platform::TweenOptions fadeOut;
    // The second tween waits out the first. With a transition time of 0.5 the curtain closes from
    // 0 to 0.25, the screens are swapped, and it opens from 0.25 to 0.5; onEnter runs only then.
    fadeOut.delay = half;
    fadeOut.onComplete = [weakSelf, weakCurtain, generation] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (auto screen = self->currentScreen_; screen && self->switchGeneration_ == generation) {
            screen->onEnter();
        }
        // Outside the generation test on purpose: a fade that was overtaken must still remove its
        // own curtain.
        if (auto c = weakCurtain.lock()) {
            StageUIController::getInstance().removeComponent(c);
        }
    };
    Animations::engine().to<platform::DisplayObject>(curtain, half, {{Animations::alpha(), 0.0}},
                                                     std::move(fadeOut));
}

} // namespace halcyon
