#pragma once

#include <string_view>

namespace platform {

class EventDispatcher;

// One event of the display tree. Pointer and touch events fill the coordinates and the
// touch fields, key events the key code; the dispatcher fills target and currentTarget.
class Event {
public:
    // Event types (constants, so they are usable during static initialisation).
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* CLICK = "click";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    // The stage's pixel size changed (the window was resized or went full screen).
    static constexpr const char* RESIZE = "resize";

    // The event refers to its type name, which must outlive it: the constants above, or the
    // caller's own string while the event is dispatched (events are never kept). No copy, so
    // dispatching allocates nothing.
    explicit Event(std::string_view type, bool bubbles = false)
        : type_(type)
        , bubbles_(bubbles) {}

    [[nodiscard]] std::string_view type() const { return type_; }
    [[nodiscard]] bool bubbles() const { return bubbles_; }

    // Stops the event at the current object (the listeners of that object still run).
    void stopPropagation() { stopped_ = true; }
    [[nodiscard]] bool propagationStopped() const { return stopped_; }

    // Pointer and touch events, design units of the stage and of the target.
    double stageX = 0.0;
    double stageY = 0.0;
    double localX = 0.0;
    double localY = 0.0;
    int touchPointID = 0;
    bool isPrimaryTouchPoint = false;
    // Key events: letters as upper-case character codes.
    int keyCode = 0;
    // enterFrame: the length of the frame being entered, in seconds.
    double frameSeconds = 1.0 / 60.0;

    // Set while the event is dispatched; valid for the duration of each listener call.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    template <class T> [[nodiscard]] T* targetAs() const { return dynamic_cast<T*>(target); }
    template <class T> [[nodiscard]] T* currentTargetAs() const { return dynamic_cast<T*>(currentTarget); }

private:
    std::string_view type_;
    bool bubbles_ = false;
    bool stopped_ = false;
};

} // namespace platform
