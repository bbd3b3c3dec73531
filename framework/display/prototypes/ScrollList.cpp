/*
 * Scrolls a list of many items with a few slot objects, moving a slot that leaves one end to the
 * other end under a new item id. init() finds the slots, takes the row geometry from the first two
 * and creates the selection controller, so addSelectable() and setSelfAsSelectable() must come
 * after it. Each update runs recycle(), which keeps ids_ (the item in each slot),
 * topLineDisplaying (the top slot) and topLineTotal (the top item) in step. Saving and loading the
 * display state carries these values and the scroll position over to another list.
 */
#include "framework/display/prototypes/ScrollList.hpp"

#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

#include <cmath>
#include <stdexcept>

HALCYON_REGISTER_CLASS(halcyon::ScrollList, "halcyon.display.prototypes::ScrollList")

namespace halcyon {

std::map<std::string, double> ScrollListDisplayState::toKeyValues() const {
    std::map<std::string, double> values{{"y", y},
                                         {"topLineDisplaying", static_cast<double>(topLineDisplaying)},
                                         {"topLineTotal", static_cast<double>(topLineTotal)}};
    // Slots holding items 6, 1 and 2 become card0 = 6, card1 = 1 and card2 = 2.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        values["card" + std::to_string(i)] = cards[i];
    }
    return values;
}

ScrollListDisplayState ScrollListDisplayState::fromKeyValues(const std::map<std::string, double>& values) {
    const auto get = [&](const std::string& key) {
        auto it = values.find(key);
        // A missing key reads as 0, so an empty map gives a list at its start.
        return it == values.end() ? 0.0 : it->second;
    };
    ScrollListDisplayState state;
    state.y = get("y");
    state.topLineDisplaying = static_cast<int>(get("topLineDisplaying"));
    state.topLineTotal = static_cast<int>(get("topLineTotal"));
    for (int i = 0;; ++i) {
        auto it = values.find("card" + std::to_string(i));
        // The first missing number ends the cards: with card0, card1 and card3 present, only two
        // are read.
        if (it == values.end()) {
            break;
        }
        state.cards.push_back(static_cast<int>(it->second));
    }
    return state;
}

void ScrollList::findSlots() {
    items.clear();
    for (int i = 0;; ++i) {
        auto slot = getChildByName("item" + std::to_string(i));
        // Slots must be numbered without a gap, as the search stops at the first missing name.
        if (!slot) {
            break;
        }
        items.push_back(slot);
    }
    // Two slots are the minimum because the row spacing is the distance between them.
    if (items.size() < 2) {
        throw std::logic_error("[ScrollList] At least two slots named item0 and item1 are needed.");
    }
    ids_.assign(items.size(), 0);
}

void ScrollList::init(int amount) {
    findSlots();
    paddingY = items[0]->y();
    spacingY = std::fabs(items[1]->y() - items[0]->y());
    // Set before the loop because setItem() hides slots whose id has no item: with 3 items, a
    // fourth slot stays hidden.
    amountOfItems = amount;
    for (int i = 0; i < totalItems(); ++i) {
        // This already calls onItemDidSet(), and on a first init() the controller does not exist
        // yet, so an override must not add selectables there.
        setItem(i, i);
    }
    auto self = std::static_pointer_cast<ScrollList>(shared_from_this());
    std::weak_ptr<ScrollList> weak = self;
    uiSelectionController = std::make_shared<UISelectionController>(
        std::vector<UISelectionController::Element>{},
        [weak](const Slot& e) {
            if (auto list = weak.lock()) {
                list->_onPress(e);
            }
        },
        [weak](const Slot& e) {
            if (auto list = weak.lock()) {
                list->_onRelease(e);
            }
        },
        [weak](const Slot& e) {
            if (auto list = weak.lock()) {
                list->_onSelect(e);
            }
        },
        true);
    topLineDisplaying = 0;
    topLineTotal = 0;
    maxYVelocity = 50000;
    // Counts the rows alone, without paddingY: 50 items spaced 120 apart give 6000.
    customHeight = static_cast<int>(spacingY * amount);
    offsetY = ViewPort::getInstance().getExtraHeight();
}

void ScrollList::addSelectable(const std::string& name) {
    for (const auto& slot : items) {
        if (auto* container = slot->asContainer()) {
            if (auto child = container->getChildByName(name)) {
                uiSelectionController->append(child);
            }
        }
    }
}

void ScrollList::setSelfAsSelectable() {
    for (const auto& slot : items) {
        uiSelectionController->append(slot);
    }
}

void ScrollList::setItem(int slot, int id) {
    const auto& item = items.at(static_cast<std::size_t>(slot));
    item->setVisible(id < amountOfItems);
    // The place depends on the item id, not the slot: with a padding of 80 and a spacing of 120,
    // item 5 lies at 680 whichever slot shows it.
    item->setY(paddingY + spacingY * id);
    ids_[static_cast<std::size_t>(slot)] = id;
    onItemDidSet(slot, id);
}

// Setting the same id again runs onItemDidSet() once more and updates visibility after
// amountOfItems has changed.
void ScrollList::refreshItem(int slot) {
    setItem(slot, slotId(slot));
}

void ScrollList::refreshAllItems() {
    for (int i = 0; i < totalItems(); ++i) {
        refreshItem(i);
    }
}

void ScrollList::moveWindow(const platform::Rect& window, double offset) {
    // Measured against the old window before it is replaced: y = -300 in a window at 100 is a
    // scroll of -400, which a window at 60 turns into y = -340.
    const double scrolled = y() - viewPort.y;
    // A throw under way would land within the old bounds.
    Animations::engine().stopTarget(shared_from_this());
    isScrolling = false;
    viewPort = window;
    setInitialPosition(window.x, window.y);
    offsetY = offset;
    setCustomScrollPosition(window.y + scrolled);
    if (active) {
        // True when more than half a window's height of content lies outside: 1300 units in a
        // window of 800 leave 500, above 400.
        shouldUpdateIndicator = (customHeight - viewPort.height) > viewPort.height / 2.0;
    }
    // The new offset and position may call for other rows even if no scrolling follows.
    recycle();
}

void ScrollList::saveDisplayState() {
    ScrollListDisplayState state;
    state.y = y();
    state.topLineDisplaying = topLineDisplaying;
    state.topLineTotal = topLineTotal;
    state.cards = ids_;
    // The holder has a single record, so a save from another list replaces this one.
    ScrollListStateHolder::getInstance().displayState = std::move(state);
}

void ScrollList::loadDisplayState() {
    const auto& saved = ScrollListStateHolder::getInstance().displayState;
    if (!saved) {
        return;
    }
    // Works on a copy, as setItem() calls overridable code that could save again and replace the
    // record.
    const ScrollListDisplayState state = *saved;
    setCustomScrollPosition(state.y);
    topLineDisplaying = state.topLineDisplaying;
    topLineTotal = state.topLineTotal;
    for (int i = 0; i < totalItems(); ++i) {
        // A record saved by a list with fewer slots leaves the rest where they are.
        if (static_cast<std::size_t>(i) < state.cards.size()) {
            setItem(i, state.cards[static_cast<std::size_t>(i)]);
        }
    }
}

void ScrollList::activate() {
    ScrollView::activate();
    if (uiSelectionController) {
        uiSelectionController->activate(shared_from_this());
    }
}

void ScrollList::deactivate() {
    ScrollView::deactivate();
    if (uiSelectionController) {
        uiSelectionController->deactivate(shared_from_this());
    }
}

void ScrollList::onUpdate() {
    ScrollView::onUpdate();
    recycle();
}

void ScrollList::recycle() {
    const int total = totalItems();
    if (total == 0) {
        return;
    }
    // Each pass moves one row; a fast scroll can cross several rows between two updates, so it
    // repeats until neither end needs a slot.
    for (;;) {
        const double top = y() + offsetY;
        // With 6 slots, 50 items and a spacing of 120, a top of -130 passes -120, so slot 0 goes
        // from item 0 to item 6 and slot 1 becomes the top. The second condition stops this at
        // topLineTotal = 44, when the slots hold the last six items.
        if (top < -spacingY * (topLineTotal + 1) && topLineTotal + total < amountOfItems) {
            setItem(topLineDisplaying, slotId(topLineDisplaying) + total);
            ++topLineTotal;
            topLineDisplaying = (topLineDisplaying + 1) % total;
        } else if (top > -spacingY * topLineTotal && topLineTotal > 0) {
            // Scrolling back takes the bottom slot, the one before the top in the ring; adding
            // total - 1 keeps the index from going negative, so with 6 slots, 0 leads to 5. In the
            // example above, a top of -100 returns slot 0 from item 6 to item 0.
            const int previous = (topLineDisplaying + total - 1) % total;
            setItem(previous, slotId(previous) - total);
            --topLineTotal;
            topLineDisplaying = previous;
        } else {
            break;
        }
    }
}

void ScrollList::onSelectionCancel() {
    if (uiSelectionController) {
        uiSelectionController->cancel();
    }
}

void ScrollList::_onPress(const Slot&) {
    Core::getInstance().log(*this, "Override _onPress in the list.");
}
void ScrollList::_onRelease(const Slot&) {
    Core::getInstance().log(*this, "Override _onRelease in the list.");
}
void ScrollList::_onSelect(const Slot&) {
    Core::getInstance().log(*this, "Override _onSelect in the list.");
}
// Runs for each slot set, recycled ones included, so an override has to replace whatever the slot
// showed for its previous item.
void ScrollList::onItemDidSet(int, int) {
    Core::getInstance().log(*this, "Override onItemDidSet in the list.");
}

} // namespace halcyon
