/*
 * Builds an alert under its own part names with an OK button of its own.
 */
#include "framework/display/dialogs/InfoDialog.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::InfoDialog, "halcyon.display.dialogs::InfoDialog")

namespace halcyon {

InfoDialog::InfoDialog()
    : AlertDialog(Layout{"txtTitleInfo", "txtMessageInfo"}) {
    txtTitleInfo = txtTitle;
    txtMessageInfo = txtMessage;
    btnOKInfo = addButton("btnOKInfo", "OK", 384.0 - PillButton::WIDTH / 2.0, PillButton::WIDTH);
    // AlertDialog reacts through btnOK; left empty, neither tap nor key would close the dialog.
    btnOK = btnOKInfo;
}

} // namespace halcyon
