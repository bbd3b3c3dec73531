#pragma once

#include "framework/display/dialogs/AlertDialog.hpp"

namespace halcyon {

// An alert with its own layout (parts txtTitleInfo, txtMessageInfo, btnOKInfo).
class InfoDialog : public AlertDialog {
public:
    InfoDialog();

    std::shared_ptr<platform::TextLabel> txtTitleInfo;
    std::shared_ptr<platform::TextLabel> txtMessageInfo;
    std::shared_ptr<PillButton> btnOKInfo;
};

} // namespace halcyon
