#pragma once

#include "framework/controllers/UISelectionController.hpp"
#include "framework/display/prototypes/ScrollView.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halcyon {

// The saved scroll state of the lists: content y, both counters and every slot's data row.
// Also stored in the player's saved progress, under the keys of toKeyValues().
struct ScrollListDisplayState {
    double y = 0.0;
    int topLineDisplaying = 0;
    int topLineTotal = 0;
    std::vector<int> cards; // by slot index

    // "y", "topLineDisplaying", "topLineTotal", "card0".. "cardN".
    [[nodiscard]] std::map<std::string, double> toKeyValues() const;
    // Missing keys read as 0; cards are read from "card0" up to the first missing one.
    [[nodiscard]] static ScrollListDisplayState fromKeyValues(const std::map<std::string, double>& values);
};

// The one saved state shared by every list.
class ScrollListStateHolder : public Object, public Singleton<ScrollListStateHolder> {
public:
    ScrollListStateHolder() = default;
    std::optional<ScrollListDisplayState> displayState;
};

// A vertical list of reusable row views: the children named item0, item1, ... (at least
// two) are re-assigned to data rows as they scroll out of sight, so any number of rows
// costs the same few slots.
class ScrollList : public ScrollView {
public:
    using Slot = std::shared_ptr<platform::DisplayObject>;

    ScrollList() = default;

    // Call after the slots have been laid out and config() has set the window.
    void init(int amount);
    void addSelectable(const std::string& name);
    void setSelfAsSelectable();
    void setItem(int slot, int id);
    void refreshItem(int slot);
    void refreshAllItems();

    // The window moved or changed height (its screen was laid out again); offset is the new
    // extra height above y = 0. The content keeps how far it was scrolled, within the new
    // bounds, and the slots show the rows that now come into sight.
    void moveWindow(const platform::Rect& window, double offset);

    virtual void saveDisplayState();
    virtual void loadDisplayState();

    void activate() override;
    void deactivate() override;
    void onUpdate() override;
    void onSelectionCancel() override;

    [[nodiscard]] int slotId(int slot) const { return ids_.at(static_cast<std::size_t>(slot)); }
    [[nodiscard]] int totalItems() const { return static_cast<int>(items.size()); }

    std::vector<Slot> items;
    int amountOfItems = 0;
    double paddingY = 0.0;
    double spacingY = 0.0;
    double offsetY = 0.0;
    int topLineDisplaying = 0;
    int topLineTotal = 0;
    std::shared_ptr<UISelectionController> uiSelectionController;

protected:
    virtual void _onPress(const Slot& element);
    virtual void _onRelease(const Slot& element);
    virtual void _onSelect(const Slot& element);
    virtual void onItemDidSet(int slot, int id);

private:
    void findSlots();
    void recycle();

    std::vector<int> ids_;
};

} // namespace halcyon
