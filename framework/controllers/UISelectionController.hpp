#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/utils/Object.hpp"
#include "platform/display/DisplayObject.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace halcyon {

// Turns raw pointer input into button presses: one press at a time, selected on a release
// over the element that was pressed. Create with std::make_shared (its listeners are bound
// to it weakly).
class UISelectionController : public Object {
public:
    using Element = std::shared_ptr<platform::DisplayObject>;
    using Action = std::function<void(const Element&)>;

    explicit UISelectionController(const std::vector<Element>& selectables = {}, Action onPress = {},
                                   Action onRelease = {}, Action onSelect = {},
                                   bool shouldReleaseButtonOnMouseOut = false);

    void append(const Element& element);

    // Listens on the whole screen (and for pointer-out on the owner, if asked), registered
    // with the EventManager under the owner.
    void activate(const std::shared_ptr<platform::DisplayObject>& owner);
    void deactivate(const std::shared_ptr<platform::DisplayObject>& owner);

    void onSelectionInit(Event& event);
    void onSelectionDrag(Event& event);
    // Without an event: a cancel (ends the press without selecting).
    void onSelectionEnd(Event* event);
    void cancel() { onSelectionEnd(nullptr); }

    // Press look: the element shrinks by `amount` from the scale it had when first pressed.
    static void standardPress(platform::DisplayObject& element, double amount = 0.2);
    static void standardRelease(platform::DisplayObject& element);

    [[nodiscard]] Element selectedObject() const { return selected_.lock(); }
    [[nodiscard]] std::size_t selectableCount() const { return selectables_.size(); }

    Action onPress;
    Action onRelease;
    Action onSelect;
    bool shouldReleaseButtonOnMouseOut;

private:
    std::weak_ptr<platform::DisplayObject> listenRoot_;
    void onPointerOut(Event& event) { onSelectionEnd(&event); }
    void onPointerUp(Event& event) { onSelectionEnd(&event); }
    [[nodiscard]] Element findSelectable(const platform::EventDispatcher* target) const;
    void call(const Action& action, const Element& element) const;

    std::vector<std::weak_ptr<platform::DisplayObject>> selectables_;
    std::weak_ptr<platform::DisplayObject> selected_;
};

} // namespace halcyon
