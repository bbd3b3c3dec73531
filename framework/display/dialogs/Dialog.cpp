#include "framework/display/dialogs/Dialog.hpp"

#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Dialog, "halcyon.display.dialogs::Dialog")

namespace halcyon {

Dialog::Dialog() {
    const auto& viewPort = ViewPort::getInstance();
    restingY_ = -(viewPort.getExtraHeight() + viewPort.getOffsetHeight()) / 1.5;
    setY(restingY_ + ENTRY_DISTANCE);
    setAlpha(0.0);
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
