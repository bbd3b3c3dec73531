/*
 * Builds a button with seven looks and keeps its label colour and pointer handling in step with
 * the look. The constructor ties one picture to each look that has one, then lays a label and an
 * icon over them. Changing the look leads to onFrame, which picks the colour through labelColour
 * and decides whether the button can be tapped.
 */
#include "game/songlist/ShortButton.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <array>

HALCYON_REGISTER_CLASS(keyrush::ShortButton, "keyrush.display.ui.music::ShortButton")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

// The picture of each look but LABEL, which is text alone.
constexpr std::array<std::pair<int, const char*>, 6> kLookArt = {{
    {ShortButton::VIDEO_PROMO, "keyrush.display.ui.ShortButtonVideoPromo"},
    {ShortButton::PROMO, "keyrush.display.ui.ShortButtonPromo"},
    {ShortButton::GREY, "keyrush.display.ui.ShortButtonGrey"},
    {ShortButton::DEFAULT, "keyrush.display.ui.ShortButtonDefault"},
    {ShortButton::BUY, "keyrush.display.ui.ShortButtonBuy"},
    {ShortButton::GREY_BUY, "keyrush.display.ui.ShortButtonGreyBuy"},
}};

// LABEL has no picture behind it and so takes dark ink, while the looks with a coloured face take
// white.
std::uint32_t labelColour(int look) {
    switch (look) {
    case ShortButton::GREY:
    case ShortButton::GREY_BUY:
        return 0x8A8296;
    case ShortButton::LABEL:
        return DialogStyle::INK;
    default:
        return DialogStyle::WHITE;
    }
}
} // namespace

ShortButton::ShortButton()
    : Clip(7) {
    for (const auto& [look, art] : kLookArt) {
        addLookPart(platform::Bitmap::centredOnOrigin(art), {look});
    }
    label = std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred(DialogStyle::DISPLAY_FACE, 26, DialogStyle::WHITE, WIDTH));
    label->setName("label");
    label->setPosition(-WIDTH / 2.0, -18.0);
    addChild(label);
    icon = std::make_shared<ItemIcon>();
    icon->setName("icon");
    icon->setScale(0.55);
    icon->setPosition(-50.0, 0.0);
    icon->setVisible(false);
    addChild(icon);
    // The scales are noted before anything can resize the button, giving later code a size to
    // return to.
    originalScaleX = scaleX();
    originalScaleY = scaleY();
    // This comes last because onFrame uses the label, which must exist by then.
    gotoAndStop(DEFAULT);
}

void ShortButton::onFrame(int look) {
    label->setColor(labelColour(look));
    // Looks 1, 2, 4 and 6 take taps; a greyed look or plain text does not.
    setMouseEnabled(look != GREY && look != LABEL && look != GREY_BUY);
}

} // namespace keyrush
