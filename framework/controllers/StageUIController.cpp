/*
 * Keeps the overlay list and the single background in step with the display tree. Adding puts an
 * object in both the list and the stage; removing first drops subscriptions by class and stops
 * tweens, then takes the object out of both. A dialog and its shadow are handled as a pair by the
 * same add and remove methods, each calling itself for the shadow. Without a Core or a stage the
 * bookkeeping still works, only nothing is displayed.
 */
#include "framework/controllers/StageUIController.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/dialogs/Shadow.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(halcyon::StageUIController, "halcyon.controllers::StageUIController")

namespace halcyon {

namespace {
platform::Container* displayRoot() {
    if (!Core::exists()) {
        return nullptr;
    }
    return Core::getInstance().stage().get();
}
} // namespace

void StageUIController::addComponentUnchecked(const Component& component) {
    // The shadow goes in first, which places it under the dialog on stage and before it in the
    // list. It is forced because each open dialog needs its own, and the class check would turn a
    // second one away.
    if (auto dialog = std::dynamic_pointer_cast<Dialog>(component)) {
        dialog->shadow = std::make_shared<Shadow>();
        addComponent(dialog->shadow, true);
    }
    if (auto* root = displayRoot()) {
        root->addChild(component);
    }
    components_.push_back(component);
    if (auto dialog = std::dynamic_pointer_cast<Dialog>(component)) {
        // Started last, when the dialog is already on stage and listed.
        dialog->startEntry();
    }
}

// typeid on the reference gives the object's actual class, not DisplayObject. Subscriptions are
// matched by that class, so those of another instance of it go as well.
void StageUIController::dropEverythingOfClass(const platform::DisplayObject& object) {
    EventManager::getInstance().removeAllEventListenersFromObjectType(typeid(object));
}

void StageUIController::resumeDialogs() {
    const std::vector<Component> shown = components_; // activating may change the list
    for (const auto& component : shown) {
        if (auto dialog = std::dynamic_pointer_cast<Dialog>(component)) {
            dialog->resumeInput();
        }
    }
}

void StageUIController::removeComponent(const Component& component) {
    if (!component) {
        return;
    }
    // These two steps come before the lookup, so they also take effect for a component that is not
    // in the list.
    dropEverythingOfClass(*component);
    Animations::stop(component);
    // Searches from the newest entry. In a list of A, B, C with C found, it.base() is the end, and
    // std::next(it).base() is the forward iterator to C that erase needs.
    auto it = std::find(components_.rbegin(), components_.rend(), component);
    if (it == components_.rend()) {
        return;
    }
    // The argument may refer to an element of components_ itself, which the erase would overwrite
    // or destroy; the copy keeps the object valid for the steps after it.
    const Component keep = component;
    components_.erase(std::next(it).base());
    if (auto* parent = keep->parent()) {
        parent->removeChild(keep.get());
    }
    if (auto dialog = std::dynamic_pointer_cast<Dialog>(keep); dialog && dialog->shadow) {
        auto shadow = dialog->shadow;
        removeComponent(shadow);
    }
}

void StageUIController::removeAllDialogs() {
    // Collected first because removeComponent changes components_, which would break a loop
    // running over it.
    std::vector<Component> dialogs;
    for (const auto& c : components_) {
        if (std::dynamic_pointer_cast<Dialog>(c)) {
            dialogs.push_back(c);
        }
    }
    for (const auto& d : dialogs) {
        removeComponent(d);
    }
}

void StageUIController::addBackground(const Component& background) {
    if (!background) {
        return;
    }
    if (background_ && typeid(*background_) == typeid(*background)) {
        return; // the present one stays, with its animations
    }
    removeBackground();
    background_ = background;
    if (auto* root = displayRoot()) {
        // Index 0 puts the background beneath everything else on the stage.
        root->addChildAt(background, 0);
    }
}

std::optional<std::type_index> StageUIController::getBackgroundClass() const {
    if (!background_) {
        return std::nullopt;
    }
    return std::type_index(typeid(*background_));
}

void StageUIController::removeBackground() {
    if (!background_) {
        return;
    }
    const Component old = std::move(background_);
    background_.reset();
    dropEverythingOfClass(*old);
    Animations::stop(old);
    if (auto* parent = old->parent()) {
        parent->removeChild(old.get());
    }
}

} // namespace halcyon
