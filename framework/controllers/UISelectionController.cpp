/*
 * Turns raw mouse events into press, release and select actions for a set of elements. activate
 * subscribes to a root object, the stage or the dialog that holds input; a mouse down on a known
 * element makes it the selected one, moves switch it between pressed and released looks, and the
 * end of the gesture clears it and may select it. Elements, the selection and the root are held
 * weakly, so the controller keeps none of them alive. The standard press and release effects share
 * one table of original scales.
 */
#include "framework/controllers/UISelectionController.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Singleton.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Stage.hpp"

#include <map>

HALCYON_REGISTER_CLASS(halcyon::UISelectionController, "halcyon.controllers::UISelectionController")

namespace halcyon {

namespace {
// The scale an element had before its first press, keyed weakly, so an element that has gone
// never lends its scale to a new one. Kept as a singleton so tests start without it.
struct OriginalScale {
    double x;
    double y;
};
class PressedScales : public Object, public Singleton<PressedScales> {
public:
    // owner_less orders keys by their ownership record and not by address, so a key keeps its
    // place in the map after its element has gone.
    std::map<std::weak_ptr<const platform::DisplayObject>, OriginalScale, std::owner_less<>> scales;
};
auto& originalScales() {
    return PressedScales::getInstance().scales;
}
std::weak_ptr<const platform::DisplayObject> keyOf(const platform::DisplayObject& element) {
    // Gives an empty pointer when no shared_ptr owns the element; standardPress tests for that.
    return element.weak_from_this();
}
} // namespace

UISelectionController::UISelectionController(const std::vector<Element>& selectables, Action onPress_,
                                             Action onRelease_, Action onSelect_, bool releaseOnMouseOut)
    : onPress(std::move(onPress_))
    , onRelease(std::move(onRelease_))
    , onSelect(std::move(onSelect_))
    , shouldReleaseButtonOnMouseOut(releaseOnMouseOut) {
    for (const auto& element : selectables) {
        append(element);
    }
}

void UISelectionController::append(const Element& element) {
    if (!element) {
        return;
    }
    // A press anywhere on the element is a press of the element.
    if (auto* container = element->asContainer(); container && container->numChildren() > 0) {
        container->setMouseChildren(false);
    }
    selectables_.push_back(element);
}

// The controller must itself be held by a shared_ptr, or shared_from_this throws. The owner is
// recorded with each subscription, so removing listeners by the owner's class ends these too.
void UISelectionController::activate(const std::shared_ptr<platform::DisplayObject>& owner) {
    auto& events = EventManager::getInstance();
    auto self = std::static_pointer_cast<UISelectionController>(shared_from_this());
    // Presses anywhere on the stage, or, for controls on a dialog, anywhere on the dialog: a
    // dialog keeps its input from the stage.
    std::shared_ptr<platform::DisplayObject> stage = Core::getInstance().stage();
    if (owner) {
        if (auto* holder = owner->inputRoot(); holder != nullptr && holder->holdsInput()) {
            stage = holder->weak_from_this().lock();
        }
    }
    // Remembered so that deactivate unsubscribes from the same object, even if the owner has left
    // its dialog by then.
    listenRoot_ = stage;
    if (stage) {
        events.addEventListener(stage, Event::MOUSE_DOWN,
                                EventCallback::bind(self, &UISelectionController::onSelectionInit), owner);
        events.addEventListener(stage, Event::MOUSE_MOVE,
                                EventCallback::bind(self, &UISelectionController::onSelectionDrag), owner);
        events.addEventListener(stage, Event::MOUSE_UP,
                                EventCallback::bind(self, &UISelectionController::onPointerUp), owner);
    }
    if (shouldReleaseButtonOnMouseOut && owner) {
        events.addEventListener(owner, Event::MOUSE_OUT,
                                EventCallback::bind(self, &UISelectionController::onPointerOut), owner);
    }
}

// The callbacks are bound afresh here and serve as lookup keys along with the target and event
// type. A subscription that is not found is skipped, so calling this twice, or without MOUSE_OUT
// ever subscribed, does nothing further.
void UISelectionController::deactivate(const std::shared_ptr<platform::DisplayObject>& owner) {
    auto& events = EventManager::getInstance();
    auto self = std::static_pointer_cast<UISelectionController>(shared_from_this());
    std::shared_ptr<platform::DisplayObject> root = listenRoot_.lock();
    if (!root) {
        // Reached when the remembered root has gone or activate was never called.
        root = Core::getInstance().stage();
    }
    if (const auto& stage = root) {
        events.removeEventListener(stage, Event::MOUSE_DOWN,
                                   EventCallback::bind(self, &UISelectionController::onSelectionInit));
        events.removeEventListener(stage, Event::MOUSE_MOVE,
                                   EventCallback::bind(self, &UISelectionController::onSelectionDrag));
        events.removeEventListener(stage, Event::MOUSE_UP,
                                   EventCallback::bind(self, &UISelectionController::onPointerUp));
    }
    if (owner) {
        events.removeEventListener(owner, Event::MOUSE_OUT,
                                   EventCallback::bind(self, &UISelectionController::onPointerOut));
    }
}

UISelectionController::Element
UISelectionController::findSelectable(const platform::EventDispatcher* target) const {
    if (target == nullptr) {
        return nullptr;
    }
    for (const auto& weak : selectables_) {
        if (auto element = weak.lock();
            element && static_cast<const platform::EventDispatcher*>(element.get()) == target) {
            return element;
        }
    }
    return nullptr;
}

void UISelectionController::call(const Action& action, const Element& element) const {
    if (action && element) {
        action(element);
    }
}

void UISelectionController::onSelectionInit(Event& event) {
    if (auto element = findSelectable(event.target)) {
        selected_ = element;
        call(onPress, element);
    }
}

// The selection survives leaving the element: moving off calls onRelease, moving back calls
// onPress again. The actions run on each move event and not just on a change, so they must bear
// being repeated.
void UISelectionController::onSelectionDrag(Event& event) {
    auto selected = selected_.lock();
    if (!selected) {
        return;
    }
    if (event.target == static_cast<platform::EventDispatcher*>(selected.get())) {
        call(onPress, selected);
    } else {
        call(onRelease, selected);
    }
}

void UISelectionController::onSelectionEnd(Event* event) {
    auto selected = selected_.lock();
    if (!selected) {
        selected_.reset();
        return;
    }
    selected_.reset(); // before the actions: one of them may start another press
    // Selecting takes a mouse up over the element first pressed. A release elsewhere, another
    // event type or a null event ends the gesture with onRelease alone. When both actions run,
    // onSelect comes first.
    if (event != nullptr && event->type() == Event::MOUSE_UP &&
        event->target == static_cast<platform::EventDispatcher*>(selected.get())) {
        call(onSelect, selected);
    }
    call(onRelease, selected);
}

// Shrinks from the remembered scale, not the present one, so repeated calls during a drag do not
// add up: with scale 1 and amount 0.1 each call gives 0.9, never 0.8.
void UISelectionController::standardPress(platform::DisplayObject& element, double amount) {
    auto key = keyOf(element);
    if (key.expired()) {
        return; // not held by a shared_ptr: nothing to remember it by
    }
    auto& scales = originalScales();
    // Clears out entries of elements that have gone, which keeps the table from growing with each
    // screen shown.
    std::erase_if(scales, [](const auto& entry) { return entry.first.expired(); });
    auto it = scales.find(key);
    if (it == scales.end()) {
        // Recorded on the first press only; that scale then stays the reference for as long as the
        // element lives.
        it = scales.emplace(key, OriginalScale{element.scaleX(), element.scaleY()}).first;
    }
    element.setScaleX(it->second.x - amount);
    element.setScaleY(it->second.y - amount);
}

// Sets the remembered scale back and keeps the entry for the next press. An element that was never
// pressed has no entry and is left as it is, so an extra release is harmless.
void UISelectionController::standardRelease(platform::DisplayObject& element) {
    auto& scales = originalScales();
    if (auto it = scales.find(keyOf(element)); it != scales.end()) {
        element.setScaleX(it->second.x);
        element.setScaleY(it->second.y);
    }
}

} // namespace halcyon
