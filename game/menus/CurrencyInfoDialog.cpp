/*
 * Builds one card with title, icon, amount, message and OK button, then fills it for one of three
 * balances. Each setAs method reads the saved progress at that moment and hands its texts and
 * looks to show(), so later balance changes do not appear in an open dialog. show() also recentres
 * the icon and the amount, which makes the x positions given to them in the constructor
 * provisional. From activate() on, a tap on OK goes through onTap() to the same closing method
 * that the dialog's key handling uses.
 */
#include "game/menus/CurrencyInfoDialog.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::CurrencyInfoDialog, "keyrush.display.ui.dialogs::CurrencyInfoDialog")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

constexpr double kCardLeft = 64.0;
constexpr double kCardTop = 250.0;
constexpr double kTextWidth = 540.0;
// Centres the text column on x = 384: 384 - 540 / 2 = 114, so it runs from 114 to 654.
constexpr double kTextLeft = 384.0 - kTextWidth / 2.0;

// The order is tied to the looks of txtMessage: entry 0 is shown at look 1. A further text also
// needs a higher look count and loop limit in the constructor.
const char* const kExplanations[] = {
    "Coins fall from the bonus tiles\nafter every pass through a song.\nSpend them on new songs.",
    "Every point you score is paid\nout in notes at the end of a game.\nSpend them on new songs.",
    "Earn up to five stars a song.\nYour stars together unlock\nthe star songs.",
};
} // namespace

CurrencyInfoDialog::CurrencyInfoDialog() {
    auto card = std::make_shared<platform::Bitmap>("halcyon.display.dialogs.AlertDialogBackground");
    card->setPosition(kCardLeft - 40.0, kCardTop - 40.0);
    card->setMouseEnabled(false);
    addChild(card);

    txtTitle = std::make_shared<platform::TextLabel>(DialogStyle::title(kTextWidth));
    txtTitle->setName("txtTitle");
    txtTitle->setPosition(kTextLeft, kCardTop + 50.0);
    txtTitle->setMouseEnabled(false);
    addChild(txtTitle);

    icon = std::make_shared<ItemIcon>();
    icon->setName("icon");
    icon->setScale(1.25);
    icon->setPosition(384.0 - 90.0, kCardTop + 190.0);
    icon->setMouseEnabled(false);
    addChild(icon);

    auto amountStyle = DialogStyle::title(0.0);
    amountStyle.size = 56;
    // With left alignment x is the left edge of the digits, which the centring in show() counts
    // on.
    amountStyle.align = platform::TextAlign::Left;
    txtAmount = std::make_shared<platform::TextLabel>(amountStyle);
    txtAmount->setName("txtAmount");
    txtAmount->setPosition(384.0 - 40.0, kCardTop + 152.0);
    txtAmount->setMouseEnabled(false);
    addChild(txtAmount);

    txtMessage = std::make_shared<platform::Clip>(3);
    txtMessage->setName("txtMessage");
    txtMessage->setPosition(kTextLeft, kCardTop + 250.0);
    txtMessage->setMouseEnabled(false);
    auto messageStyle = DialogStyle::message(kTextWidth);
    messageStyle.size = 27;
    for (int look = 1; look <= 3; ++look) {
        auto text = std::make_shared<platform::TextLabel>(messageStyle, kExplanations[look - 1]);
        text->setMouseEnabled(false);
        txtMessage->addLookPart(text, {look});
    }
    txtMessage->gotoAndStop(1);
    addChild(txtMessage);

    btnOK = std::make_shared<halcyon::PillButton>("OK");
    btnOK->setName("btnOK");
    btnOK->setPosition(384.0 - halcyon::PillButton::WIDTH / 2.0, 640.0);
    addChild(btnOK);
}

// Texts and looks are set first because the centring needs the width of the new amount, not of the
// previous one.
void CurrencyInfoDialog::show(const char* title, int iconLook, const std::string& amount, int messageLook) {
    txtTitle->setText(title);
    icon->gotoAndStop(iconLook);
    txtAmount->setText(amount);
    txtMessage->gotoAndStop(messageLook);
    // The picture and the amount sit together in the middle of the card.
    const double amountWidth = txtAmount->width();
    const double gap = 22.0;
    const double iconWidth = ItemIcon::SIZE * icon->scaleX();
    // The icon is 64 * 1.25 = 80 wide. With an amount 100 wide the pair takes 80 + 22 + 100 = 202
    // and starts at 384 - 101 = 283. The icon is drawn around its centre and goes to x = 323, the
    // amount to x = 385.
    const double left = 384.0 - (iconWidth + gap + amountWidth) / 2.0;
    icon->setX(left + iconWidth / 2.0);
    txtAmount->setX(left + iconWidth + gap);
}

void CurrencyInfoDialog::setAsCoinInfoDialog() {
    show("MY COINS", ItemIcon::COIN, std::to_string(PersistentData::getInstance().playerCoins()), 1);
}

void CurrencyInfoDialog::setAsNoteInfoDialog() {
    show("MY NOTES", ItemIcon::NOTE, std::to_string(PersistentData::getInstance().playerNotes()), 2);
}

void CurrencyInfoDialog::setAsStarInfoDialog() {
    const auto& progress = PersistentData::getInstance();
    // The maximum counts five stars for each entry of the status list, so 30 stars with 12 entries
    // read "30/60".
    const auto statuses = progress.getArrayfiedSongStatuses().size();
    show("MY STARS", ItemIcon::STAR,
         std::to_string(progress.getAmountOfUnlockedStars()) + "/" + std::to_string(statuses * 5), 3);
}

void CurrencyInfoDialog::activate() {
    Dialog::activate();
    auto self = std::static_pointer_cast<CurrencyInfoDialog>(shared_from_this());
    // The listener sits on the dialog, not on the button, so onTap() has to tell by the target
    // which part was hit.
    halcyon::EventManager::getInstance().addEventListener(
        self, halcyon::Event::CLICK, halcyon::EventCallback::bind(self, &CurrencyInfoDialog::onTap), self);
}

void CurrencyInfoDialog::onTap(halcyon::Event& event) {
    if (event.target == static_cast<platform::EventDispatcher*>(btnOK.get())) {
        pressDefaultButton();
    }
}

void CurrencyInfoDialog::pressDefaultButton() {
    // Only the sound depends on Core; without one the dialog still closes.
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().playButtonSound();
    }
    dispose();
}

} // namespace keyrush
