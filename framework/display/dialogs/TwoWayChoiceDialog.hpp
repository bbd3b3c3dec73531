#pragma once

#include "framework/display/dialogs/AlertDialog.hpp"

#include <functional>

namespace halcyon {

// A question with Yes and No; each plays the button sound, runs its callback (if any) and
// closes.
class TwoWayChoiceDialog : public AlertDialog {
public:
    TwoWayChoiceDialog();

    std::shared_ptr<TwoWayChoiceDialog> setup(const std::string& title, const std::string& message,
                                              std::shared_ptr<AlertIcon> icon = nullptr, int iconLook = -1);
    std::shared_ptr<TwoWayChoiceDialog> setCallbacks(std::function<void()> onYes,
                                                     std::function<void()> onNo = {});

    std::shared_ptr<platform::TextLabel> txtTitleTwoWayChoice;
    std::shared_ptr<platform::TextLabel> txtMessageTwoWayChoice;
    std::shared_ptr<PillButton> btnYes;
    std::shared_ptr<PillButton> btnNo;

protected:
    void onTap(Event& event) override;
    void pressDefaultButton() override { choose(true); } // YES
    void pressOtherButton() override { choose(false); }  // NO

private:
    void choose(bool yes);
    std::function<void()> onYes_;
    std::function<void()> onNo_;
};

} // namespace halcyon
