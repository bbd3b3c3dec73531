/*
 * Asks a yes-or-no question on the alert card and runs the callback for the answer. Taps and keys
 * meet in choose(), which disposes of the dialog only after the callback has returned. The
 * inherited btnOK stays empty, so onTap() and both key handlers are overridden.
 */
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::TwoWayChoiceDialog, "halcyon.display.dialogs::TwoWayChoiceDialog")

namespace halcyon {

TwoWayChoiceDialog::TwoWayChoiceDialog()
    : AlertDialog(Layout{"txtTitleTwoWayChoice", "txtMessageTwoWayChoice"}) {
    txtTitleTwoWayChoice = txtTitle;
    txtMessageTwoWayChoice = txtMessage;
    constexpr double width = 250.0;
    // NO covers x from 114 to 364 and YES from 404 to 654, leaving a 40-unit gap centred on 384.
    btnNo = addButton("btnNo", "NO", 384.0 - 20.0 - width, width, PillButton::Style::Secondary);
    btnYes = addButton("btnYes", "YES", 384.0 + 20.0, width);
}

// Hides the base version to return the derived type, so setCallbacks() can be chained to it.
std::shared_ptr<TwoWayChoiceDialog> TwoWayChoiceDialog::setup(const std::string& title,
                                                              const std::string& message,
                                                              std::shared_ptr<AlertIcon> iconElement,
                                                              int iconLook) {
    AlertDialog::setup(title, message, std::move(iconElement), iconLook);
    return std::static_pointer_cast<TwoWayChoiceDialog>(shared_from_this());
}

std::shared_ptr<TwoWayChoiceDialog> TwoWayChoiceDialog::setCallbacks(std::function<void()> onYes,
                                                                     std::function<void()> onNo) {
    onYes_ = std::move(onYes);
    onNo_ = std::move(onNo);
    return std::static_pointer_cast<TwoWayChoiceDialog>(shared_from_this());
}

void TwoWayChoiceDialog::onTap(Event& event) {
    const bool yes = isTarget(event, btnYes);
    if (!yes && !isTarget(event, btnNo)) {
        return;
    }
    choose(yes);
}

void TwoWayChoiceDialog::choose(bool yes) {
    // The callback may drop the last other reference to the dialog, and dispose() still has to
    // run.
    auto keep = shared_from_this();
    playButtonSound();
    const auto& callback = yes ? onYes_ : onNo_;
    if (callback) {
        auto run = callback; // it may replace our callbacks
        run();
    }
    dispose();
}

} // namespace halcyon
