#include "game/display/ui/home/ShortButton.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/display/ui/home/HomeArt.hpp"
#include "game/display/ui/topbar/ItemIcon.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"

HALCYON_REGISTER_CLASS(keyrush::ShortButton, "keyrush.display.ui::ShortButton")

namespace keyrush {

namespace {
constexpr double kLabelBox = 180.0;
constexpr double kLabelTop = -17.0;
constexpr double kIconX = -62.0;
constexpr double kIconScale = 0.62;
// Room the icon takes from the label when it shows.
constexpr double kIconRoom = 40.0;
constexpr double kPlainLabelBox = 236.0;
constexpr std::uint32_t kPlainLabelColor = 0xE0564B;
constexpr std::uint32_t kGreyLabelColor = 0x7E7590;
} // namespace

ShortButton::ShortButton()
    : Clip(7) {
    const std::pair<int, const char*> arts[] = {
        {VIDEO_PROMO, "VideoPromo"}, {PROMO, "Promo"}, {GREY, "Grey"},
        {DEFAULT, "Default"},        {BUY, "Buy"},     {GREY_BUY, "GreyBuy"}};
    for (const auto& [look, art] : arts) {
        addLookPart(platform::Bitmap::centredOnOrigin(std::string("keyrush.display.ui.ShortButton") + art),
                    {look});
    }
    icon = std::make_shared<ItemIcon>();
    icon->setName("icon");
    icon->setScale(kIconScale);
    icon->setPosition(kIconX, 0.0);
    icon->setVisible(false); // shown by whoever puts a price on the button
    addChild(icon);
    auto style = platform::TextStyle::boldCentred(HomeArt::DISPLAY_FACE, 25.0, HomeArt::WHITE, kLabelBox);
    label = std::make_shared<platform::TextLabel>(style);
    label->setName("label");
    label->setMouseEnabled(false);
    addChild(label);
    setMouseChildren(false);
    originalScaleX = scaleX();
    originalScaleY = scaleY();
    setFrame(DEFAULT);
}

bool ShortButton::acceptsInput(int look) {
    return look != GREY && look != LABEL && look != GREY_BUY;
}

void ShortButton::setFrame(int look) {
    gotoAndStop(look);
    setMouseEnabled(acceptsInput(look));
}

void ShortButton::onFrame(int look) {
    if (!label) {
        return; // the looks are being added; the label comes after them
    }
    // A priced look makes room for a currency icon; the plain label has no pill.
    const bool priced = look == VIDEO_PROMO || look == BUY || look == GREY_BUY;
    // The plain label has no pill around it, so it may use the row's margin.
    const double box = look == LABEL ? kPlainLabelBox : (priced ? kLabelBox - kIconRoom : kLabelBox);
    label->setBoxWidth(box);
    label->setPosition(priced ? -kLabelBox / 2.0 + kIconRoom : -box / 2.0, kLabelTop);
    const bool grey = look == GREY || look == GREY_BUY;
    label->setColor(look == LABEL ? kPlainLabelColor : (grey ? kGreyLabelColor : HomeArt::WHITE));
}

} // namespace keyrush
