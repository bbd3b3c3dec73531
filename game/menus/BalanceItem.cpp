/*
 * Assembles one balance of the top bar and animates its changes. Each update compares the new
 * value with two things: the previous target, which gives the gain for the badge, and the number
 * on the label, which gives the start of the count. They are kept apart because the label lags
 * behind the target while a count is running.
 */
#include "game/menus/BalanceItem.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/NumberTween.hpp"
#include "framework/utils/Snippets.hpp"
#include "platform/display/Bitmap.hpp"

#include <cctype>

HALCYON_REGISTER_CLASS(keyrush::BalanceItem, "keyrush.display.ui.topbar::BalanceItem")

namespace keyrush {

namespace {
using halcyon::Animations;
using halcyon::DialogStyle;

constexpr double kArtMargin = 16.0;
constexpr double kLabelLeft = 74.0;

// The width passed is the room right of the icon: 196 - 74 - 14 = 108 units.
platform::TextStyle numberStyle() {
    return platform::TextStyle::boldCentred(DialogStyle::DISPLAY_FACE, 34, DialogStyle::INK,
                                            BalanceItem::WIDTH - kLabelLeft - 14.0);
}

platform::TextStyle badgeStyle() {
    return platform::TextStyle::boldCentred(DialogStyle::DISPLAY_FACE, 24, DialogStyle::WHITE, 96.0);
}
} // namespace

BalanceItem::BalanceItem(int iconLook) {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.TopBarItem");
    card->setPosition(-kArtMargin, -kArtMargin);
    addChild(card);

    icon = std::make_shared<ItemIcon>();
    icon->setName("icon");
    icon->setPosition(40.0, HEIGHT / 2.0);
    icon->gotoAndStop(iconLook);
    addChild(icon);

    label = std::make_shared<platform::TextLabel>(numberStyle(), "0");
    label->setName("label");
    label->setPosition(kLabelLeft, 15.0);
    addChild(label);

    addOn = std::make_shared<platform::Clip>();
    addOn->setName("addOn");
    auto badge = std::make_shared<platform::Bitmap>("keyrush.display.ui.TopBarAddOn");
    badge->setPosition(-8.0, -8.0);
    addOn->addChild(badge);
    addOnLabel = std::make_shared<platform::TextLabel>(badgeStyle());
    addOnLabel->setName("label");
    addOnLabel->setPosition(0.0, 3.0);
    addOn->addChild(addOnLabel);
    addOn->setPosition(WIDTH - 110.0, ADD_ON_Y);
    addOn->setVisible(false);
    addChild(addOn);

    // The item is the target wherever it is tapped.
    for (int i = 0; i < numChildren(); ++i) {
        getChildAt(i)->setMouseEnabled(false);
    }
    setMouseChildren(false);
}

// Reads the digits at the start of the label, so "350" gives 350. A label that doesn't begin with
// a digit gives 0.
int BalanceItem::shownNumber() const {
    const std::string& text = label->text();
    long long n = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            break;
        }
        n = n * 10 + (c - '0');
        if (n > 2000000000LL) {
            break;
        }
    }
    return static_cast<int>(n);
}

void BalanceItem::showGain(int gain) {
    addOnLabel->setText("+" + std::to_string(gain));
    // Ends the drop and the delayed fade of an earlier gain; otherwise that fade could hide the
    // new badge too soon. The position and alpha are then reset, as the earlier run may have
    // stopped anywhere.
    Animations::stop(addOn);
    addOn->setVisible(true);
    addOn->setY(ADD_ON_Y);
    addOn->setAlpha(1.0);
    platform::TweenOptions drop;
    drop.ease = platform::Ease::BounceOut;
    // Drops the badge from 34 to 74 in half a second.
    Animations::engine().to<platform::DisplayObject>(addOn, 0.5, {{Animations::y(), ADD_ON_Y + ADD_ON_DROP}},
                                                     std::move(drop));
    platform::TweenOptions fade;
    // The fade shares the badge with the drop but starts after 3 seconds, so the gain is gone
    // after about 3.3.
    fade.delay = ADD_ON_FADE_DELAY;
    Animations::engine().to<platform::DisplayObject>(addOn, 0.3, {{Animations::alpha(), 0.0}},
                                                     std::move(fade));

    // Stops an earlier bounce first, so the icon starts again from 1.4 and settles at 1.
    Animations::stop(icon);
    icon->setScale(1.4);
    platform::TweenOptions settle;
    settle.ease = platform::Ease::BounceOut;
    Animations::engine().to<platform::DisplayObject>(
        icon, 0.5, {{Animations::scaleX(), 1.0}, {Animations::scaleY(), 1.0}}, std::move(settle));
}

void BalanceItem::update(int value, bool animate) {
    if (!targetValue) {
        targetValue = 0;
        label->setText(halcyon::Snippets::toGMKFormat(value));
    }
    // The gain is measured from the last target, not from the label: going from 100 to 150 and
    // then to 180 during the count shows "+50" and then "+30". A falling balance shows no badge
    // but still counts down.
    if (animate && value > *targetValue) {
        showGain(value - *targetValue);
    }
    targetValue = value;
    // Starting from the number on display avoids a jump: if the label has reached 130 when 180
    // arrives, the new count runs from 130 to 180.
    const int shown = shownNumber();
    if (shown != value) {
        // A count still running gives way to the new one (its task goes with it).
        counter_ = std::make_shared<halcyon::NumberTween>(label, shown, value, 0.2, 0.3);
        counter_->start();
    }
}

} // namespace keyrush
