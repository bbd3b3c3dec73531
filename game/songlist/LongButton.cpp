#include "game/songlist/LongButton.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/Bitmap.hpp"

#include <array>
#include <charconv>
#include <string>

HALCYON_REGISTER_CLASS(keyrush::LongButton, "keyrush.display.ui.music::LongButton")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

// Parts drawn at design size inside the scaled button, so text and art stay crisp.
constexpr double kInner = 1.0 / LongButton::SCALE;
constexpr double kTextSize = 28.0;
constexpr double kLabelTop = -19.0 * kInner;
constexpr double kIconScale = LongButton::PRICE_ICON_WIDTH / ItemIcon::SIZE;

// The art of each look but LABEL, which is text alone: two rounded ends and a middle.
constexpr std::array<const char*, 7> kLookArt = {
    "Default", "Action", "Grey", "Selected", "Buy", "GreyBuy", "SelectedWithCheckmark"};
// The face in design units: rounded ends as pictures, the middle (one colour in most looks)
// drawn as a fill, so a faded face costs little. Its seams fall on whole pixels at the usual
// scales in the song list's rows.
constexpr double kFaceWidth = 224.0;
constexpr double kFaceHeight = 64.0;
constexpr double kEndWidth = 32.0;

std::shared_ptr<platform::Container> makeFace(const std::string& look) {
    auto face = std::make_shared<platform::Container>();
    const std::string art = std::string("keyrush.display.ui.LongButton") + look;
    auto left = std::make_shared<platform::Bitmap>(art + "Left");
    auto body = std::make_shared<platform::Bitmap>(art + "Body");
    body->setX(kEndWidth);
    auto right = std::make_shared<platform::Bitmap>(art + "Right");
    right->setX(kFaceWidth - kEndWidth);
    auto shadow = std::make_shared<platform::Bitmap>("keyrush.display.ui.LongButtonShadow");
    shadow->setPosition(kEndWidth, kFaceHeight);
    for (const auto& piece : {shadow, left, body, right}) {
        face->addChild(piece);
    }
    face->setMouseChildren(false);
    return face;
}

std::uint32_t labelColour(int look) {
    switch (look) {
    case LongButton::GREY:
    case LongButton::GREY_BUY:
        return 0x8A8296;
    case LongButton::SELECTED:
        return DialogStyle::CORAL;
    case LongButton::LABEL:
        return DialogStyle::INK;
    default:
        return DialogStyle::WHITE;
    }
}

platform::TextStyle labelStyle() {
    return platform::TextStyle::boldCentred(DialogStyle::DISPLAY_FACE, kTextSize, DialogStyle::WHITE,
                                            LongButton::WIDTH);
}
} // namespace

LongButton::LongButton(std::shared_ptr<TextPictureCache> cache)
    : Clip(8) {
    for (std::size_t i = 0; i < kLookArt.size(); ++i) {
        auto face = makeFace(kLookArt[i]);
        face->setScale(kInner);
        face->setPosition(FACE_X - kFaceWidth * kInner / 2.0, -kFaceHeight * kInner / 2.0);
        addLookPart(face, {static_cast<int>(i) + 1});
    }
    label = std::make_shared<CachedTextLabel>(std::move(cache), labelStyle());
    label->setName("label");
    label->setScale(kInner);
    label->setY(kLabelTop);
    addChild(label);
    icon = std::make_shared<ItemIcon>();
    icon->setName("icon");
    icon->setScale(kIconScale);
    icon->setVisible(false);
    addChild(icon);
    setScale(SCALE);
    originalScaleX = scaleX();
    originalScaleY = scaleY();
    gotoAndStop(DEFAULT);
    setText("");
}

void LongButton::onFrame(int look) {
    label->setColor(labelColour(look));
}

void LongButton::setText(std::string_view text) {
    icon->setVisible(false);
    label->setAlign(platform::TextAlign::Center);
    label->setBoxWidth(WIDTH);
    label->setX(FACE_X - WIDTH * kInner / 2.0);
    label->setText(text);
}

void LongButton::initWithPrice(const Price& price, int videosWatched) {
    auto& progress = PersistentData::getInstance();
    switch (price.currency) {
    case Price::CURRENCY_TYPE_NOTE:
        gotoAndStop(price.value > progress.playerNotes() ? GREY_BUY : BUY);
        showPriceContent(price.currency, price.value);
        break;
    case Price::CURRENCY_TYPE_COIN:
        gotoAndStop(price.value > progress.playerCoins() ? GREY_BUY : BUY);
        showPriceContent(price.currency, price.value);
        break;
    case Price::CURRENCY_TYPE_STAR:
        // Stars are never spent: the row unlocks by the star sum when tapped.
        gotoAndStop(GREY_BUY);
        showPriceContent(price.currency, price.value);
        break;
    case Price::CURRENCY_TYPE_BONUS:
        gotoAndStop(GREY);
        setText("LOCKED!");
        break;
    case Price::CURRENCY_TYPE_VIDEO:
        gotoAndStop(halcyon::AdManager::getInstance().hasCachedRewardedVideo() ? BUY : GREY_BUY);
        showPriceContent(price.currency, price.value - videosWatched);
        break;
    default:
        break;
    }
}

void LongButton::showPriceContent(int currency, int amount) {
    // "x " and the number, built in place: the rows set prices while scrolling.
    std::array<char, 16> text{'x', ' '};
    const auto written = std::to_chars(text.data() + 2, text.data() + text.size(), amount);
    const int digits = static_cast<int>(written.ptr - (text.data() + 2));
    const int shorter = PRICE_DIGITS - digits;
    label->setAlign(platform::TextAlign::Right);
    label->setBoxWidth(PRICE_LABEL_BOX * SCALE);
    label->setText(std::string_view(text.data(), static_cast<std::size_t>(written.ptr - text.data())));
    label->setX(PRICE_LABEL_X - PRICE_STEP * shorter);
    // A price too long for the box grows it to the left, so no digit is cut off.
    const double excess = label->naturalWidth() * kInner - PRICE_LABEL_BOX;
    if (excess > 0.0) {
        label->setBoxWidth((PRICE_LABEL_BOX + excess) * SCALE);
        label->setX(label->x() - excess);
    }
    icon->setCurrency(currency);
    // The icon's place is its left edge; the picture is centred on its own origin.
    icon->setX(PRICE_ICON_X + PRICE_STEP * shorter + PRICE_ICON_WIDTH / 2.0);
    icon->setY(0.0);
    icon->setVisible(true);
}

} // namespace keyrush
