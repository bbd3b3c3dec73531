#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/PillButton.hpp"
#include "game/menus/ItemIcon.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// A balance explained: its title, picture, the amount written in full and what the currency
// is for. OK plays the button sound and closes; taps count once the entry has ended.
class CurrencyInfoDialog : public halcyon::Dialog {
public:
    CurrencyInfoDialog();

    void setAsCoinInfoDialog();
    void setAsNoteInfoDialog();
    void setAsStarInfoDialog();

    void activate() override;

    std::shared_ptr<platform::TextLabel> txtTitle;
    std::shared_ptr<ItemIcon> icon;
    std::shared_ptr<platform::TextLabel> txtAmount;
    // Look 1 coins, 2 notes, 3 stars.
    std::shared_ptr<platform::Clip> txtMessage;
    std::shared_ptr<halcyon::PillButton> btnOK;

private:
    void show(const char* title, int iconLook, const std::string& amount, int messageLook);
    void onTap(halcyon::Event& event);
    // OK, for Enter, Space and Escape alike.
    void pressDefaultButton() override;
    void pressOtherButton() override { pressDefaultButton(); }
};

} // namespace keyrush
