#pragma once

#include "framework/controllers/UISelectionController.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/PillButton.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace halcyon {

// The in-game pause: RESUME, RESTART and QUIT. One choice only; it asks the application
// object (onResume, onRestart, onBackButton), which removes or replaces the dialog.
class PauseDialog : public Dialog {
public:
    PauseDialog();
    void activate() override;

    std::shared_ptr<platform::TextLabel> txtTitle;
    std::shared_ptr<PillButton> btnResume;
    std::shared_ptr<PillButton> btnRestart;
    std::shared_ptr<PillButton> btnQuit;
    std::shared_ptr<UISelectionController> uiSelectionController;

protected:
    // RESUME, for Enter, Space and Escape alike.
    void pressDefaultButton() override { onSelect(btnResume); }
    void pressOtherButton() override { onSelect(btnResume); }

private:
    void onSelect(const UISelectionController::Element& element);
};

} // namespace halcyon
