/*
 * Keeps an ordered list of shared children with raw pointers back to their parent, and works out
 * bounds and pointer hits through the tree. Insertion links a child before announcing it on the
 * stage, while removal announces first and unlinks afterwards, so in both cases the listeners
 * start with the child attached. Bounds and hit tests recurse, with each child's matrix converting
 * between its coordinates and its parent's.
 */
#include "platform/display/Container.hpp"

#include "platform/display/Stage.hpp"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

// Lists a node before its descendants. A node that no shared_ptr owns is left out, but its
// children are still visited.
void collectSubtree(DisplayObject& node, std::vector<std::shared_ptr<DisplayObject>>& out) {
    if (auto strong = node.weak_from_this().lock()) {
        out.push_back(std::move(strong));
    }
    if (Container* c = node.asContainer()) {
        for (const auto& child : c->children()) {
            collectSubtree(*child, out);
        }
    }
}

} // namespace

// Tells a subtree that it joined or left a stage: each node's hook, then its event.
struct StageNotifier {
    // `lists` is the stage the subtree joins or leaves, held while its listeners run.
    static void notify(DisplayObject& root, Stage* stage, Stage& lists, std::string_view type) {
        const std::shared_ptr<DisplayObject> keepStage = lists.weak_from_this().lock();
        Stage::NodeList nodes = lists.takeNodeList();
        // The owning pointers are gathered before any listener runs, so handlers may change the
        // tree or drop nodes without upsetting the loop below.
        collectSubtree(root, nodes);
        for (const auto& node : nodes) {
            node->onStageChanged(stage);
            Event e(type);
            node->dispatchEvent(e);
        }
        lists.giveBackNodeList(std::move(nodes));
    }
};

// Children may outlive the container through other owners, so their raw parent pointers are
// cleared.
Container::~Container() {
    for (const auto& child : children_) {
        child->parent_ = nullptr;
    }
}

void Container::insertChild(std::shared_ptr<DisplayObject> child, int index) {
    if (!child) {
        throw std::invalid_argument("addChild: the child is null");
    }
    // Either case would close a loop in the tree, and the recursive bounds and hit tests would not
    // end.
    if (child.get() == this || (child->asContainer() != nullptr && child->asContainer()->contains(this))) {
        throw std::invalid_argument(
            "addChild: a container cannot be added to itself or to its own descendant");
    }
    // addChild passes numChildren(), one past the last slot, so the index is lowered here: with
    // three children, 3 becomes 2 and the child moves to the top.
    if (child->parent_ == this) {
        // Same parent: a move within the list, no stage events.
        setChildIndex(child.get(), std::min(index, numChildren() - 1));
        return;
    }
    if (index < 0 || index > numChildren()) {
        throw std::out_of_range("addChildAt: index out of range");
    }
    // The old parent lets go first, with its removal events if it is on a stage, so the child does
    // not stay in two lists.
    if (child->parent_ != nullptr) {
        child->parent_->removeChild(child.get());
    }
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    if (Stage* s = stage()) {
        StageNotifier::notify(*child, s, *s, Event::ADDED_TO_STAGE);
    }
}

void Container::detach(DisplayObject& child) {
    if (Stage* s = stage()) {
        // The null stage tells the hooks that the subtree is leaving; the real one is still needed
        // for its node list.
        StageNotifier::notify(child, nullptr, *s, Event::REMOVED_FROM_STAGE);
    }
}

std::shared_ptr<DisplayObject> Container::removeChild(const DisplayObject* child) {
    return removeChildAt(getChildIndex(child));
}

std::shared_ptr<DisplayObject> Container::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) {
        throw std::out_of_range("removeChildAt: index out of range");
    }
    // This copy keeps the child alive through its events and the erase, and is then handed to the
    // caller.
    std::shared_ptr<DisplayObject> child = children_[static_cast<std::size_t>(index)];
    detach(*child);
    // A removedFromStage listener may have changed the list: look the child up again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // If a listener has already taken the child out, parent_ is left alone, since it may name a
    // new parent by now.
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
    }
    return child;
}

void Container::removeChildren() {
    // Emptiness and the last index are read afresh each time, because listeners may change the
    // list between removals.
    while (!children_.empty()) {
        removeChildAt(numChildren() - 1);
    }
}

void Container::setChildIndex(const DisplayObject* child, int index) {
    const int from = getChildIndex(child);
    if (index < 0 || index >= numChildren()) {
        throw std::out_of_range("setChildIndex: index out of range");
    }
    auto moved = children_[static_cast<std::size_t>(from)];
    children_.erase(children_.begin() + from);
    // The index counts places after the erase: moving A to 2 in A B C gives B C A.
    children_.insert(children_.begin() + index, std::move(moved));
}

int Container::getChildIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    throw std::invalid_argument("the object is not a child of this container");
}

const std::shared_ptr<DisplayObject>& Container::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) {
        throw std::out_of_range("getChildAt: index out of range");
    }
    return children_[static_cast<std::size_t>(index)];
}

std::shared_ptr<DisplayObject> Container::getChildByName(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name() == name) {
            return child;
        }
    }
    return nullptr;
}

bool Container::contains(const DisplayObject* object) const {
    // Climbs from the object through its parents, so the cost depends on depth and not on the
    // number of children. Null gives false.
    for (const DisplayObject* node = object; node != nullptr; node = node->parent()) {
        if (node == this) {
            return true;
        }
    }
    return false;
}

Rect Container::localBounds() const {
    Rect r = contentBounds();
    for (const auto& child : children_) {
        const Rect b = child->localBounds();
        if (!b.empty()) {
            // The mapped box is in this container's coordinates. Visibility is not checked here,
            // so hidden children count too.
            r = r.united(child->localMatrix().mapRect(b));
        }
    }
    return r;
}

// Tests geometry and visibility; unlike findPointerTarget, it ignores this container's mouse
// settings.
bool Container::hitTestLocal(Point local) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const DisplayObject& child = **it;
        if (child.visible() && child.hitTestLocal(child.localMatrix().inverted().apply(local))) {
            return true;
        }
    }
    return contentBounds().contains(local.x, local.y);
}

bool Container::findPointerTarget(Point local, DisplayObject*& target) {
    target = nullptr;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject& child = **it;
        if (!child.visible()) {
            continue;
        }
        // The inverse matrix takes the point into the child's coordinates: for a child moved by
        // (10, 5), the point (12, 9) becomes (2, 4).
        const Point p = child.localMatrix().inverted().apply(local);
        if (Container* c = child.asContainer()) {
            DisplayObject* found = nullptr;
            if (!c->findPointerTarget(p, found)) {
                continue; // nothing there takes the pointer: look below
            }
            // With mouseChildren_ off, a hit inside the child counts for this container. If this
            // one is disabled as well, the target is null and the loop tries the next child down.
            target = mouseChildren_ ? found : (mouseEnabled() ? this : nullptr);
        } else {
            if (!child.hitTestLocal(p)) {
                continue;
            }
            // A picture or a disabled part belongs to the element holding it.
            target = child.mouseEnabled() && mouseChildren_ ? &child : (mouseEnabled() ? this : nullptr);
        }
        if (target != nullptr) {
            return true;
        }
    }
    // The container's own content lies beneath its children, so it is tried last.
    if (mouseEnabled() && contentBounds().contains(local.x, local.y)) {
        target = this;
    }
    return target != nullptr;
}

} // namespace platform
