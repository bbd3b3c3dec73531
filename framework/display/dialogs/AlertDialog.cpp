/*
 * Puts together a card with a title, a message and pill buttons at fixed coordinates centred on x
 * = 384, and closes it on OK. The protected constructor places the shared parts under names the
 * subclass chooses; buttons are added afterwards, as they differ between dialogs. setup() then
 * fills in the texts and the optional icon. Once activate() has subscribed, a tap runs through
 * tapped() to the virtual onTap(), and OK ends in pressDefaultButton(), which the keys also use.
 */
#include "framework/display/dialogs/AlertDialog.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <cctype>

HALCYON_REGISTER_CLASS(halcyon::AlertDialog, "halcyon.display.dialogs::AlertDialog")

namespace halcyon {

namespace {
constexpr double kCardLeft = 64.0;
constexpr double kCardTop = 250.0;
constexpr double kCardWidth = 640.0;
constexpr double kTextWidth = 540.0;
} // namespace

AlertDialog::AlertDialog()
    : AlertDialog(Layout{"txtTitle", "txtMessage"}) {
    btnOK = addButton("btnOK", "OK", 384.0 - PillButton::WIDTH / 2.0, PillButton::WIDTH);
}

AlertDialog::AlertDialog(Layout layout) {
    auto card = std::make_shared<platform::Bitmap>("halcyon.display.dialogs.AlertDialogBackground");
    card->setPosition(kCardLeft - 40.0, kCardTop - 40.0); // the art has a 40-unit margin for its shadow
    addChild(card);

    txtTitle = std::make_shared<platform::TextLabel>(DialogStyle::title(kTextWidth));
    txtTitle->setName(layout.title);
    // Centres the label: 540 units wide, it starts at 384 - 270 = 114.
    txtTitle->setPosition(384.0 - kTextWidth / 2.0, kCardTop + 70.0);
    txtTitle->setMouseEnabled(false);
    addChild(txtTitle);

    txtMessage = std::make_shared<platform::TextLabel>(DialogStyle::message(kTextWidth));
    txtMessage->setName(layout.message);
    txtMessage->setPosition(384.0 - kTextWidth / 2.0, kCardTop + 170.0);
    txtMessage->setMouseEnabled(false);
    addChild(txtMessage);

    // Both pairs of pointers name the same labels. setup() writes through the underscored pair, so
    // that pair must be set before it is called.
    _txtTitle = txtTitle;
    _txtMessage = txtMessage;
}

std::shared_ptr<PillButton> AlertDialog::addButton(const char* name, const std::string& text, double x,
                                                   double width, PillButton::Style style) {
    auto button = std::make_shared<PillButton>(text, style, width);
    button->setName(name);
    button->setPosition(x, BUTTON_Y);
    addChild(button);
    return button;
}

std::string AlertDialog::toUpper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // toupper() is undefined for negative values, hence the step through unsigned char. It
        // works byte by byte, so in the "C" locale the bytes of multi-byte letters stay unchanged.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::shared_ptr<AlertDialog> AlertDialog::setup(const std::string& title, const std::string& message,
                                                std::shared_ptr<AlertIcon> iconElement, int iconLook) {
    _txtTitle->setRichText(toUpper(title));
    _txtMessage->setRichText(toUpper(message));
    if (iconElement) {
        icon = std::move(iconElement);
        // The default of -1 leaves the icon on the look it already has.
        if (iconLook != -1) {
            icon->gotoAndStop(iconLook);
        }
        icon->setPosition(ICON_X, ICON_Y);
        // The icon starts invisible at twice its size. After 0.1 s the tween brings it to normal
        // size and full opacity in 0.2 s, and BackOut takes the scale slightly below 1 before it
        // settles.
        icon->setScale(2.0);
        icon->setAlpha(0.0);
        addChild(icon);
        platform::TweenOptions options;
        options.delay = 0.1;
        options.ease = platform::Ease::BackOut;
        Animations::engine().to<platform::DisplayObject>(
            icon, 0.2, {{Animations::scaleX(), 1.0}, {Animations::scaleY(), 1.0}, {Animations::alpha(), 1.0}},
            std::move(options));
    }
    return std::static_pointer_cast<AlertDialog>(shared_from_this());
}

void AlertDialog::activate() {
    Dialog::activate();
    // listenOnSelf() takes handlers typed for Dialog, so the member pointer is cast; that holds
    // because the listener calls it on this same object.
    listenOnSelf(Event::CLICK, static_cast<void (Dialog::*)(Event&)>(&AlertDialog::tapped));
}

// A null button matches nothing, which lets a subclass leave btnOK empty. The comparison is by
// identity, so the event's target must be the button itself.
bool AlertDialog::isTarget(const Event& event, const std::shared_ptr<PillButton>& button) {
    return button && event.target == static_cast<platform::EventDispatcher*>(button.get());
}

void AlertDialog::playButtonSound() const {
    // Without a Core the dialog still works, only silently.
    if (Core::exists()) {
        Core::getInstance().playButtonSound();
    }
}

void AlertDialog::onTap(Event& event) {
    if (isTarget(event, btnOK)) {
        pressDefaultButton();
    }
}

void AlertDialog::pressDefaultButton() {
    if (btnOK) {
        playButtonSound();
        dispose();
    }
}

} // namespace halcyon
