/*
 * Takes a pop-up from its entry to its removal: startEntry() slides and fades it in, activate()
 * then lets it hear keys, and dispose() takes it off. The constructor, the entry tween and
 * relayout() share restingY_, the height at which the dialog settles. entryStarted_ and isActive
 * tell a waiting, an entering and a shown dialog apart. The methods rely on shared_from_this(), so
 * a dialog must be owned by a shared_ptr.
 */
#include "framework/display/dialogs/Dialog.hpp"

#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/input/KeyCodes.hpp"

HALCYON_REGISTER_CLASS(halcyon::Dialog, "halcyon.display.dialogs::Dialog")

namespace halcyon {

double Dialog::restingPlace() {
    const auto& viewPort = ViewPort::getInstance();
    return -(viewPort.getExtraHeight() + viewPort.getOffsetHeight()) / 1.5;
}

Dialog::Dialog() {
    setHoldsInput(true);
    restingY_ = restingPlace();
    setY(restingY_ + ENTRY_DISTANCE);
    setAlpha(0.0);
}

void Dialog::resumeInput() {
    if (!entryStarted_) {
        return;
    }
    setY(restingY_);
    setAlpha(1.0);
    activate();
}

void Dialog::relayout() {
    const double moved = restingPlace() - restingY_;
    restingY_ += moved;
    // An entering dialog keeps animating towards its new place; a resting one moves there.
    if (!entryStarted_ || isActive) {
        // Shifting by the difference keeps the entry distance of a waiting dialog: if the resting
        // place goes from -100 to -40, a y of 100 becomes 160, still 200 below.
        setY(y() + moved);
        return;
    }
    auto self = std::static_pointer_cast<Dialog>(shared_from_this());
    // The running tween aims at the old place, so it is stopped, its end state set by hand and
    // activate() called here instead of from onComplete.
    Animations::stop(self);
    setY(restingY_);
    setAlpha(1.0);
    activate();
}

void Dialog::activate() {
    isActive = true;
    listenOnSelf(Event::KEY_DOWN, &Dialog::onKeyDown);
}

// Keeps one handler per event type: a repeated type is ignored, even with another handler, so
// activate() may run again without doubling the key listener.
void Dialog::listenOnSelf(const char* type, void (Dialog::*handler)(Event&)) {
    // On the dialog itself, not through the registry: a game that drops every subscription
    // when it opens or starts must not leave a shown dialog deaf.
    for (const auto& [heard, _] : heard_) {
        if (heard == type) {
            return;
        }
    }
    // The listener is stored in the dialog itself; a shared pointer here would keep the dialog
    // alive for good.
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    const platform::Listener listener(platform::ListenerToken{this, heard_.size() + 1},
                                      [weak, handler](Event& e) {
                                          if (auto dialog = weak.lock()) {
                                              ((*dialog).*handler)(e);
                                          }
                                      });
    heard_.emplace_back(type, listener);
    addEventListener(type, listener);
}

void Dialog::onKeyDown(Event& event) {
    if (!isActive) {
        return;
    }
    const bool enter =
        event.keyCode == platform::KeyCodes::ENTER || event.keyCode == platform::KeyCodes::SPACE;
    if (!enter && event.keyCode != platform::KeyCodes::ESCAPE) {
        return;
    }
    // The answer may remove the dialog while this method is still running.
    auto keep = shared_from_this();
    isActive = false; // one answer per dialog, however fast the keys come
    if (enter) {
        pressDefaultButton();
    } else {
        pressOtherButton();
    }
}

void Dialog::startEntry() {
    if (entryStarted_) {
        return;
    }
    entryStarted_ = true;
    auto self = std::static_pointer_cast<Dialog>(shared_from_this());
    std::weak_ptr<Dialog> weak = self;
    platform::TweenOptions options;
    options.ease = platform::Ease::BackOut;
    options.onComplete = [weak] {
        if (auto dialog = weak.lock()) {
            dialog->activate();
        }
    };
    Animations::engine().to<platform::DisplayObject>(
        self, ENTRY_TIME, {{Animations::alpha(), 1.0}, {Animations::y(), restingY_}}, std::move(options));
}

void Dialog::dispose() {
    auto self = std::static_pointer_cast<Dialog>(shared_from_this()); // keep alive through removal
    EventManager::getInstance().removeAllEventListenersFromObjectType(typeid(*this));
    StageUIController::getInstance().removeComponent(self);
}

} // namespace halcyon
