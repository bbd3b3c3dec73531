/*
 * Lays out an alert under its own part names and runs onClosed once the base class has removed it.
 */
#include "framework/display/dialogs/BonusFeedbackWindow.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::BonusFeedbackWindow, "halcyon.display.dialogs::BonusFeedbackWindow")

namespace halcyon {

BonusFeedbackWindow::BonusFeedbackWindow()
    : AlertDialog(Layout{"__txtTitle", "__txtMessage"}) {
    btnOK = addButton("_btnOK", "OK", 384.0 - PillButton::WIDTH / 2.0, PillButton::WIDTH);
}

void BonusFeedbackWindow::dispose() {
    auto keep = shared_from_this();
    // Copied first, so changes to onClosed during removal do not affect this call.
    auto closed = onClosed;
    AlertDialog::dispose();
    if (closed) {
        closed();
    }
}

} // namespace halcyon
