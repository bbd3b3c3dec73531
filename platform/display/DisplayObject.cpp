/*
 * Derives matrices, bounds and event paths by following parent links. A changed transform value
 * only marks the local matrix dirty; localMatrix() rebuilds it on demand, and concatenatedMatrix()
 * compares version numbers to see whether its cached product still holds. Point conversion, bounds
 * and hit tests build on that product. Bubbling events climb the same links, up to the root or the
 * first layer that holds the input.
 */
#include "platform/display/DisplayObject.hpp"

#include "platform/display/Container.hpp"
#include "platform/display/Stage.hpp"

#include <array>
#include <vector>

namespace platform {

DisplayObject::~DisplayObject() = default;

// Climbs to the root, which gives null when the tree does not hang from a Stage.
Stage* DisplayObject::stage() const {
    const DisplayObject* node = this;
    while (node->parent_ != nullptr) {
        node = node->parent_;
    }
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(node));
}

const Affine& DisplayObject::localMatrix() const {
    if (localDirty_) {
        local_ = Affine::fromTransform(x_, y_, scaleX_, scaleY_, rotation_);
        localDirty_ = false;
        // The dirty flag may be cleared by a call from elsewhere, such as width(); the version
        // still tells concatenatedMatrix() that the matrix changed.
        ++localVersion_;
    }
    return local_;
}

// Asks the parent first on each call, so a change anywhere above is noticed without parents having
// to notify their children.
const Affine& DisplayObject::concatenatedMatrix() const {
    const Affine& local = localMatrix();
    const DisplayObject* p = parent_;
    if (p == nullptr) {
        if (!worldValid_ || parentSeen_ != nullptr || localVersionSeen_ != localVersion_) {
            world_ = local;
            parentSeen_ = nullptr;
            localVersionSeen_ = localVersion_;
            worldValid_ = true;
            ++worldStamp_;
        }
        return world_;
    }
    const Affine& pw = p->concatenatedMatrix();
    // The parent pointer is compared as well as its stamp, because a new parent may happen to
    // carry the same stamp number as the old one.
    if (!worldValid_ || parentSeen_ != p || parentStampSeen_ != p->worldStamp_ ||
        localVersionSeen_ != localVersion_) {
        world_ = pw * local;
        parentSeen_ = p;
        parentStampSeen_ = p->worldStamp_;
        localVersionSeen_ = localVersion_;
        worldValid_ = true;
        ++worldStamp_;
    }
    return world_;
}

Point DisplayObject::localToGlobal(Point local) const {
    return concatenatedMatrix().apply(local);
}

Point DisplayObject::globalToLocal(Point global) const {
    return concatenatedMatrix().inverted().apply(global);
}

Rect DisplayObject::boundsIn(const DisplayObject* space) const {
    // Goes up to the root and back down into space, so both objects must belong to the same tree.
    const Affine toSpace = space == nullptr ? concatenatedMatrix()
                                            : space->concatenatedMatrix().inverted() * concatenatedMatrix();
    const Rect local = localBounds();
    if (local.empty()) {
        return {};
    }
    return toSpace.mapRect(local);
}

// Measures the box around the transformed content: 100 by 50 turned by 90 degrees has width 50.
double DisplayObject::width() const {
    const Rect b = localBounds();
    return b.empty() ? 0.0 : localMatrix().mapRect(b).width;
}

double DisplayObject::height() const {
    const Rect b = localBounds();
    return b.empty() ? 0.0 : localMatrix().mapRect(b).height;
}

// Divides by the unscaled width, so content 50 wide set to 100 gets scaleX 2 whatever its scale
// was. Content without width keeps its scale, which avoids a division by zero.
void DisplayObject::setWidth(double w) {
    const Rect b = localBounds();
    if (b.width > 0.0) {
        setScaleX(w / b.width);
    }
}

void DisplayObject::setHeight(double h) {
    const Rect b = localBounds();
    if (b.height > 0.0) {
        setScaleY(h / b.height);
    }
}

bool DisplayObject::hitTestPoint(double stageX, double stageY) const {
    return hitTestLocal(globalToLocal({stageX, stageY}));
}

const std::shared_ptr<Picture>& DisplayObject::picture(double /*displayScale*/, StageQuality /*quality*/) {
    // Static because the method returns a reference, which must outlive the call.
    static const std::shared_ptr<Picture> none;
    return none;
}

// Stops at the same layer as dispatchEvent(), so a listener on the result can hear bubbling events
// from anywhere inside that layer.
DisplayObject* DisplayObject::inputRoot() {
    for (DisplayObject* node = this; node != nullptr; node = node->parent_) {
        if (node->holdsInput_) {
            return node;
        }
    }
    return stage();
}

void DisplayObject::dispatchEvent(Event& event) {
    event.target = this;
    if (!event.bubbles()) {
        notifyListeners(event);
        return;
    }
    // The path is fixed before any listener runs; holding each node keeps it alive even if a
    // listener removes it from the tree. Ordinary depths fit on the stack, so dispatching
    // allocates nothing.
    constexpr std::size_t inlineDepth = 48;
    std::array<std::shared_ptr<DisplayObject>, inlineDepth> held;
    std::vector<std::shared_ptr<DisplayObject>> deeper;
    std::size_t depth = 0;
    for (DisplayObject* node = this; node != nullptr; node = node->parent_) {
        std::shared_ptr<DisplayObject> strong = node->weak_from_this().lock();
        if (!strong) {
            // Not shared-owned (still being built): it cannot be destroyed by a listener here
            // without its owner's doing, so it goes on unheld.
            strong = std::shared_ptr<DisplayObject>(std::shared_ptr<DisplayObject>(), node);
        }
        if (depth < inlineDepth) {
            held[depth] = std::move(strong);
        } else {
            deeper.push_back(std::move(strong));
        }
        ++depth;
        // Tested after the node was stored, so the layer itself still hears the event.
        if (node->holdsInput_) {
            break; // nothing beneath a dialog hears what happens on it
        }
    }
    for (std::size_t k = 0; k < depth; ++k) {
        DisplayObject* node = k < inlineDepth ? held[k].get() : deeper[k - inlineDepth].get();
        node->notifyListeners(event);
        if (event.propagationStopped()) {
            break;
        }
    }
}

} // namespace platform
