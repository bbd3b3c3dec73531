/*
 * Builds the card shown under the bonus wheel as a clip with four looks. The constructor makes the
 * parts once and ties the icons, the caption and the prize to their looks, while the card art and
 * a single message label are shared between them. A change of look, text or size offset ends in
 * placeMessage, which styles and centres the label again from the numbers placeOf gives for the
 * current look.
 */
#include "game/bonus/BonusInfoBox.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/bonus/BonusArt.hpp"
#include "game/bonus/BonusItem.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"

HALCYON_REGISTER_CLASS(keyrush::BonusInfoBox, "keyrush.display.ui.bonus::BonusInfoBox")

namespace keyrush {

namespace {

// Where the message sits on each look: left edge, box width, its text size, and whether it is
// centred on the card's middle line or below the caption.
struct MessagePlace {
    double left;
    double width;
    double size;
    double centreY;
};

MessagePlace placeOf(int frame) {
    switch (frame) {
    case BonusInfoBox::FRAME_HOW_TO:
        return {-180.0, 460.0, BonusInfoBox::MESSAGE_SIZE, 0.0};
    case BonusInfoBox::FRAME_TIMER:
        return {-180.0, 460.0, 46.0, 16.0};
    case BonusInfoBox::FRAME_REWARD:
        return {-170.0, 450.0, 28.0, 0.0};
    // The message-only look lands here, as would an unknown frame. With no icon on the left, its
    // box is centred on the card, from -280 to 280.
    default:
        return {-280.0, 560.0, 36.0, 0.0};
    }
}

} // namespace

BonusInfoBox::BonusInfoBox()
    : Clip(4) {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusInfoBoxCard");
    card->setName("card");
    card->setPosition(-320.0, -83.0);
    addChild(card);

    auto tap = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusInfoIconTap");
    tap->setPosition(-270.0, -40.0);
    addLookPart(tap, {FRAME_HOW_TO});
    auto timer = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusInfoIconTimer");
    timer->setPosition(-270.0, -40.0);
    addLookPart(timer, {FRAME_TIMER});

    caption = std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred(BonusArt::TEXT_FACE, 22.0, BonusArt::SOFT_INK, 460.0),
        "NEXT SPIN IN");
    caption->setName("caption");
    caption->setPosition(-180.0, -46.0);
    addLookPart(caption, {FRAME_TIMER});

    icon = std::make_shared<BonusItem>();
    icon->setName("icon");
    icon->setScale(0.85);
    icon->setPosition(-222.0, 28.0);
    addLookPart(icon, {FRAME_REWARD});

    auto style = platform::TextStyle::boldCentred(BonusArt::DISPLAY_FACE, MESSAGE_SIZE, BonusArt::INK, 460.0);
    style.wrap = true;
    message = std::make_shared<platform::TextLabel>(style);
    message->setName("message");
    addChild(message);
    setMouseChildren(false);
    gotoAndStop(FRAME_HOW_TO);
    onFrame(FRAME_HOW_TO);
}

void BonusInfoBox::showFrame(int frame, const std::string& text) {
    // The offset belongs to one message, so a new look starts without it. Callers that want one
    // set it after showFrame, as BonusScreen does for the song prize.
    sizeOffset_ = 0.0;
    gotoAndStop(frame);
    onFrame(frame);
    setMessage(text);
}

void BonusInfoBox::setMessage(const std::string& text) {
    message->setText(text);
    placeMessage();
}

void BonusInfoBox::setMessageSizeOffset(double offset) {
    sizeOffset_ = offset;
    placeMessage();
}

void BonusInfoBox::onFrame(int /*frame*/) {
    placeMessage();
}

void BonusInfoBox::placeMessage() {
    const MessagePlace place = placeOf(frame());
    message->setBoxWidth(place.width);
    // Width and size are set before the height is read, because both decide how the text wraps and
    // so how tall it is.
    message->setSize(place.size + sizeOffset_);
    message->setColor(frame() == FRAME_TIMER ? BonusArt::CORAL : BonusArt::INK);
    const double height = message->contentBounds().height;
    // Centres the text vertically on the look's line: in the timer look a text 50 high gets y = 16
    // - 25 = -9.
    message->setPosition(place.left, place.centreY - height / 2.0);
}

} // namespace keyrush
