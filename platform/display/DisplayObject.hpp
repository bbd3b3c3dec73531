#pragma once

#include "platform/display/Affine.hpp"
#include "platform/display/EventDispatcher.hpp"
#include "platform/display/Point.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/StageQuality.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Container;
class Stage;
class Picture;

// A node of the display tree: position, scale, rotation (degrees), alpha and visibility relative
// to its parent, in design units. Create nodes with std::make_shared; a parent owns its children
// and a child only knows its parent without owning it (the parent clears the link when it lets
// the child go or is destroyed).
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject() = default;
    ~DisplayObject() override;

    [[nodiscard]] double x() const { return x_; }
    void setX(double v) { setTransformValue(x_, v); }
    [[nodiscard]] double y() const { return y_; }
    void setY(double v) { setTransformValue(y_, v); }
    [[nodiscard]] double scaleX() const { return scaleX_; }
    void setScaleX(double v) { setTransformValue(scaleX_, v); }
    [[nodiscard]] double scaleY() const { return scaleY_; }
    void setScaleY(double v) { setTransformValue(scaleY_, v); }
    [[nodiscard]] double rotation() const { return rotation_; }
    void setRotation(double v) { setTransformValue(rotation_, v); }
    [[nodiscard]] double alpha() const { return alpha_; }
    void setAlpha(double v) { alpha_ = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
    [[nodiscard]] bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    void setPosition(double px, double py) {
        setX(px);
        setY(py);
    }
    void setScale(double s) {
        setScaleX(s);
        setScaleY(s);
    }

    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Whether this object can be the target of pointer events; containers also have
    // mouseChildren, whether their children can.
    [[nodiscard]] bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }

    // A layer that holds the input while it is shown (a dialog, its shadow, the loading
    // indicator): pointer and touch events stop bubbling at it, and while it is the topmost such
    // layer on the stage, key presses go to it instead of the stage.
    [[nodiscard]] bool holdsInput() const { return holdsInput_; }
    void setHoldsInput(bool v) { holdsInput_ = v; }
    // The nearest layer holding the input that this object belongs to (itself included), else
    // its stage, else null: where a control inside a dialog listens for "anywhere" input.
    [[nodiscard]] DisplayObject* inputRoot();

    [[nodiscard]] Container* parent() const { return parent_; }
    // The stage this object is shown on, or null.
    [[nodiscard]] Stage* stage() const;
    [[nodiscard]] virtual Container* asContainer() { return nullptr; }
    [[nodiscard]] virtual const Container* asContainer() const { return nullptr; }

    // Bounds of the content (and children) in this object's own coordinates.
    [[nodiscard]] virtual Rect localBounds() const { return contentBounds(); }
    // Bounds in the coordinates of another object (null: the stage space of this tree's root).
    [[nodiscard]] Rect boundsIn(const DisplayObject* space) const;
    // Size in the parent's coordinates; setting it changes the scale.
    [[nodiscard]] double width() const;
    [[nodiscard]] double height() const;
    void setWidth(double w);
    void setHeight(double h);

    // Whether the point (stage design units) falls on this object's content or its children's.
    [[nodiscard]] bool hitTestPoint(double stageX, double stageY) const;
    [[nodiscard]] Point localToGlobal(Point local) const;
    [[nodiscard]] Point globalToLocal(Point global) const;

    // Transform to the parent's space and to the space of the tree's root; both are cached and
    // recomputed only after this object or one of its parents changed.
    [[nodiscard]] const Affine& localMatrix() const;
    [[nodiscard]] const Affine& concatenatedMatrix() const;

    // Bubbling events travel from this object through its parents to the root.
    void dispatchEvent(Event& event) override;

    // The picture to draw for this node at a display scale (pixels per design unit) and quality,
    // or an empty pointer for nodes that draw nothing themselves.
    [[nodiscard]] virtual const std::shared_ptr<Picture>& picture(double displayScale, StageQuality quality);
    [[nodiscard]] virtual bool smoothing() const { return true; }

    // Hit test in this object's own coordinates, visibility of this object ignored.
    [[nodiscard]] virtual bool hitTestLocal(Point local) const {
        return contentBounds().contains(local.x, local.y);
    }
    // The area this node draws itself, in its own coordinates.
    [[nodiscard]] virtual Rect contentBounds() const { return {}; }

protected:
    // Called after this object joined a stage (stage set) or left it (null).
    virtual void onStageChanged(Stage* /*stage*/) {}

private:
    friend class Container;
    friend struct StageNotifier;
    void setTransformValue(double& field, double v) {
        if (field != v) {
            field = v;
            localDirty_ = true;
        }
    }

    double x_ = 0.0;
    double y_ = 0.0;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    double rotation_ = 0.0;
    double alpha_ = 1.0;
    bool visible_ = true;
    bool mouseEnabled_ = true;
    bool holdsInput_ = false;
    std::string name_;
    Container* parent_ = nullptr;

    mutable Affine local_;
    mutable bool localDirty_ = true;
    mutable std::uint64_t localVersion_ = 0;
    mutable Affine world_;
    mutable bool worldValid_ = false;
    mutable std::uint64_t worldStamp_ = 0;
    mutable std::uint64_t localVersionSeen_ = 0;
    mutable const DisplayObject* parentSeen_ = nullptr;
    mutable std::uint64_t parentStampSeen_ = 0;
};

} // namespace platform
