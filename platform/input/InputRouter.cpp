/*
 * Finds the object under each pointer position and dispatches the matching events to it through
 * send, which also serves the topmost layer holding the input. Touches are tracked by id, and the
 * primary one is replayed through the mouse methods after its own touch event. Listeners run in
 * the middle of these methods and may change the tree, so state is updated before dispatching and
 * stage membership is checked again afterwards. The objects hovered and pressed are held weakly,
 * so the router does not keep them alive.
 */
#include "platform/input/InputRouter.hpp"

#include "platform/display/Event.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>

namespace platform {

std::shared_ptr<DisplayObject> InputRouter::targetAt(Point p) {
    DisplayObject* t = stage_.pointerTarget(p);
    auto strong = t->weak_from_this().lock();
    return strong;
}

void InputRouter::send(DisplayObject& target, const std::string& type, Point p, int touchId, bool primary) {
    // Kept alive through the dispatch: a listener may close the dialog.
    const auto holder = topInputHolder();
    auto dispatch = [&](DisplayObject& to, bool bubbles) {
        Event e(type, bubbles);
        e.stageX = p.x;
        e.stageY = p.y;
        const Point local = to.globalToLocal(p);
        e.localX = local.x;
        e.localY = local.y;
        e.touchPointID = touchId;
        e.isPrimaryTouchPoint = primary;
        to.dispatchEvent(e);
    };
    // The target's event bubbles; the extra one for the holder below does not.
    dispatch(target, true);
    // The layer on top hears the pointer anywhere, as the stage does without one: a press on a
    // dialog's button released over its shadow still ends on the dialog.
    if (holder && holder->stage() == &stage_ && !isWithin(target, *holder)) {
        dispatch(*holder, false);
    }
}

bool InputRouter::isWithin(const DisplayObject& node, const DisplayObject& ancestor) {
    for (const DisplayObject* n = &node; n != nullptr; n = n->parent()) {
        if (n == &ancestor) {
            return true;
        }
    }
    return false;
}

void InputRouter::moveOver(const std::shared_ptr<DisplayObject>& target, Point p, int touchId, bool primary) {
    auto previous = over_.lock();
    if (previous && previous != target) {
        // Cleared before the dispatch, so a listener that feeds input back into the router does
        // not cause a second MOUSE_OUT for the same object.
        over_.reset();
        if (previous->stage() == &stage_) { // an object taken off the stage hears nothing more
            send(*previous, Event::MOUSE_OUT, p, touchId, primary);
        }
    }
    over_ = target;
}

void InputRouter::mouseDown(Point p) {
    auto target = targetAt(p);
    if (!target) {
        return;
    }
    // The object left behind gets its MOUSE_OUT before the new one gets its press.
    moveOver(target, p, 0, true);
    pressed_ = target;
    send(*target, Event::MOUSE_DOWN, p, 0, true);
}

void InputRouter::mouseMove(Point p) {
    auto target = targetAt(p);
    if (!target) {
        return;
    }
    moveOver(target, p, 0, true);
    send(*target, Event::MOUSE_MOVE, p, 0, true);
}

void InputRouter::mouseUp(Point p) {
    auto target = targetAt(p);
    if (!target) {
        return;
    }
    moveOver(target, p, 0, true);
    auto pressed = pressed_.lock();
    // The press is used up by this release whatever it lands on. Pressed on A and released on B, B
    // gets MOUSE_UP and nobody gets CLICK.
    pressed_.reset();
    send(*target, Event::MOUSE_UP, p, 0, true);
    // A listener may have moved the target off the stage; a click needs both ends on it.
    if (pressed && pressed == target && target->stage() == &stage_) {
        send(*target, Event::CLICK, p, 0, true);
    }
}

void InputRouter::touchBegin(int id, Point p) {
    if (std::find(touches_.begin(), touches_.end(), id) != touches_.end()) {
        return; // already down: the platform repeated itself
    }
    touches_.push_back(id);
    // Negative means no primary finger, so touch ids must be zero or more. While finger 1 is
    // primary, finger 2 only produces touch events.
    const bool primary = primaryTouch_ < 0;
    if (primary) {
        primaryTouch_ = id;
    }
    if (auto target = targetAt(p)) {
        send(*target, Event::TOUCH_BEGIN, p, id, primary);
    }
    if (primary) {
        mouseDown(p);
    }
}

void InputRouter::touchMove(int id, Point p) {
    if (std::find(touches_.begin(), touches_.end(), id) == touches_.end()) {
        return;
    }
    const bool primary = id == primaryTouch_;
    if (auto target = targetAt(p)) {
        send(*target, Event::TOUCH_MOVE, p, id, primary);
    }
    if (primary) {
        mouseMove(p);
    }
}

void InputRouter::touchEnd(int id, Point p) {
    auto it = std::find(touches_.begin(), touches_.end(), id);
    if (it == touches_.end()) {
        return;
    }
    // Both the id and the primary role are given up before listeners run. If primary finger 1
    // lifts while 2 stays down, 2 is not promoted; the next finger to land becomes primary.
    touches_.erase(it);
    const bool primary = id == primaryTouch_;
    if (primary) {
        primaryTouch_ = -1;
    }
    if (auto target = targetAt(p)) {
        send(*target, Event::TOUCH_END, p, id, primary);
    }
    if (primary) {
        mouseUp(p);
    }
}

// Looks only at the stage's direct children, from the last to the first, so the visible holder
// with the highest index wins.
std::shared_ptr<DisplayObject> InputRouter::topInputHolder() const {
    for (int i = stage_.numChildren() - 1; i >= 0; --i) {
        const auto& child = stage_.getChildAt(i);
        if (child && child->visible() && child->holdsInput()) {
            return child;
        }
    }
    return nullptr;
}

void InputRouter::keyDown(int keyCode) {
    Event e(Event::KEY_DOWN);
    e.keyCode = keyCode;
    if (auto holder = topInputHolder()) {
        holder->dispatchEvent(e);
        return;
    }
    stage_.dispatchEvent(e);
}

void InputRouter::keyUp(int keyCode) {
    Event e(Event::KEY_UP);
    e.keyCode = keyCode;
    if (auto holder = topInputHolder()) {
        holder->dispatchEvent(e);
        // The second dispatch gets a fresh event, so nothing the holder's listeners did to the
        // first one carries over to the stage.
        e = Event(Event::KEY_UP);
        e.keyCode = keyCode;
    }
    stage_.dispatchEvent(e);
}

} // namespace platform
