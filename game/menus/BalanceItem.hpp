#pragma once

#include "game/menus/ItemIcon.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <optional>

namespace halcyon {
class NumberTween;
}

namespace keyrush {

// One balance of the top bar: a white pill with the currency's `icon`, the number in
// `label` and `addOn`, the "+gain" badge with its own `label`. A tap anywhere on it is a
// tap on the item.
class BalanceItem : public platform::Clip {
public:
    static constexpr double WIDTH = 196.0;
    static constexpr double HEIGHT = 76.0;
    // The badge's resting place and how far it drops when it shows a gain.
    static constexpr double ADD_ON_Y = 34.0;
    static constexpr double ADD_ON_DROP = 40.0;
    static constexpr double ADD_ON_FADE_DELAY = 3.0;

    explicit BalanceItem(int iconLook);

    // Shows a new balance: the first time at once, later with the gain badge and a bounce of
    // the icon when it grew and animate is set; the number counts to the value when it differs.
    void update(int value, bool animate);

    std::shared_ptr<ItemIcon> icon;
    std::shared_ptr<platform::TextLabel> label;
    std::shared_ptr<platform::Clip> addOn;
    std::shared_ptr<platform::TextLabel> addOnLabel;
    // The last value passed in; none before the first update.
    std::optional<int> targetValue;

    [[nodiscard]] const std::shared_ptr<halcyon::NumberTween>& counter() const { return counter_; }

private:
    void showGain(int gain);
    [[nodiscard]] int shownNumber() const;

    std::shared_ptr<halcyon::NumberTween> counter_;
};

} // namespace keyrush
