#pragma once

#include <string>

namespace platform {

class EventDispatcher;

// One event of the display tree. Pointer and touch events fill the coordinates and the
// touch fields, key events the key code; the dispatcher fills target and currentTarget.
class Event {
public:
    static const std::string MOUSE_DOWN;
    static const std::string MOUSE_UP;
    static const std::string CLICK;
    static const std::string MOUSE_MOVE;
    static const std::string MOUSE_OUT;
    static const std::string TOUCH_BEGIN;
    static const std::string TOUCH_MOVE;
    static const std::string TOUCH_END;
    static const std::string KEY_DOWN;
    static const std::string ENTER_FRAME;
    static const std::string ADDED_TO_STAGE;
    static const std::string REMOVED_FROM_STAGE;
    static const std::string ACTIVATE;
    static const std::string DEACTIVATE;

    explicit Event(std::string type, bool bubbles = false) : type_(std::move(type)), bubbles_(bubbles) {}

    [[nodiscard]] const std::string& type() const { return type_; }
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

    // Set while the event is dispatched; valid for the duration of each listener call.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    template <class T>
    [[nodiscard]] T* targetAs() const {
        return dynamic_cast<T*>(target);
    }
    template <class T>
    [[nodiscard]] T* currentTargetAs() const {
        return dynamic_cast<T*>(currentTarget);
    }

private:
    std::string type_;
    bool bubbles_ = false;
    bool stopped_ = false;
};

} // namespace platform
