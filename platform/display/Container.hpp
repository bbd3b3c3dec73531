#pragma once

#include "platform/display/DisplayObject.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// A display object with ordered children, drawn first to last (the last on top).
// Adding a child that already has a parent moves it. Misuse (a missing child, an index out of
// range, adding an ancestor) throws std::invalid_argument or std::out_of_range.
class Container : public DisplayObject {
public:
    Container() = default;
    ~Container() override;

    template <class T> std::shared_ptr<T> addChild(std::shared_ptr<T> child) {
        addChildAt(child, numChildren());
        return child;
    }
    template <class T> std::shared_ptr<T> addChildAt(std::shared_ptr<T> child, int index) {
        insertChild(std::static_pointer_cast<DisplayObject>(child), index);
        return child;
    }
    std::shared_ptr<DisplayObject> removeChild(const DisplayObject* child);
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child) {
        return removeChild(child.get());
    }
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    void removeChildren();
    void setChildIndex(const DisplayObject* child, int index);
    void setChildIndex(const std::shared_ptr<DisplayObject>& child, int index) {
        setChildIndex(child.get(), index);
    }
    [[nodiscard]] int getChildIndex(const DisplayObject* child) const;
    [[nodiscard]] int getChildIndex(const std::shared_ptr<DisplayObject>& child) const {
        return getChildIndex(child.get());
    }
    [[nodiscard]] const std::shared_ptr<DisplayObject>& getChildAt(int index) const;
    // The first child with that name, or null.
    [[nodiscard]] std::shared_ptr<DisplayObject> getChildByName(std::string_view name) const;
    [[nodiscard]] int numChildren() const { return static_cast<int>(children_.size()); }
    // True for this container itself and for every descendant.
    [[nodiscard]] bool contains(const DisplayObject* object) const;
    [[nodiscard]] bool contains(const std::shared_ptr<DisplayObject>& object) const {
        return contains(object.get());
    }
    [[nodiscard]] const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

    [[nodiscard]] bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }

    [[nodiscard]] Container* asContainer() override { return this; }
    [[nodiscard]] const Container* asContainer() const override { return this; }
    [[nodiscard]] Rect localBounds() const override;
    [[nodiscard]] bool hitTestLocal(Point local) const override;

    // The pointer target under a point given in this container's coordinates: the topmost visible
    // object that takes the pointer (a picture or a disabled leaf counts for the element holding
    // it; a disabled element lets the pointer through to what lies below). False if none.
    bool findPointerTarget(Point local, DisplayObject*& target);

private:
    void insertChild(std::shared_ptr<DisplayObject> child, int index);
    void detach(DisplayObject& child);

    std::vector<std::shared_ptr<DisplayObject>> children_;
    bool mouseChildren_ = true;
};

} // namespace platform
