#pragma once

#include "platform/display/Point.hpp"

#include <memory>
#include <vector>

namespace platform {

class DisplayObject;
class Stage;

// Turns pointer, touch and key input (in stage design units) into display-tree events:
// mouseDown/mouseUp/mouseMove on the object under the pointer, click when press and release
// hit the same object, mouseOut when the pointer leaves the object it was over; touchBegin/
// touchEnd with ids, the primary finger also acting as the pointer; keyDown and keyUp on the stage,
// or, while a layer that holds the input (a dialog) is shown, keyDown on the topmost such layer
// (a key released then still reaches the stage too, so nothing beneath stays held), and pointer
// events outside it (on its shadow) are given to it as well.
class InputRouter {
public:
    explicit InputRouter(Stage& stage)
        : stage_(stage) {}

    void mouseDown(Point p);
    void mouseUp(Point p);
    void mouseMove(Point p);
    void touchBegin(int id, Point p);
    void touchMove(int id, Point p);
    void touchEnd(int id, Point p);
    void keyDown(int keyCode);
    void keyUp(int keyCode);

    [[nodiscard]] int primaryTouchId() const { return primaryTouch_; }
    [[nodiscard]] std::size_t activeTouches() const { return touches_.size(); }

private:
    std::shared_ptr<DisplayObject> targetAt(Point p);
    std::shared_ptr<DisplayObject> topInputHolder() const;
    static bool isWithin(const DisplayObject& node, const DisplayObject& ancestor);
    void send(DisplayObject& target, const std::string& type, Point p, int touchId, bool primary);
    void moveOver(const std::shared_ptr<DisplayObject>& target, Point p, int touchId, bool primary);

    Stage& stage_;
    std::weak_ptr<DisplayObject> over_;
    std::weak_ptr<DisplayObject> pressed_;
    std::vector<int> touches_;
    int primaryTouch_ = -1;
};

} // namespace platform
