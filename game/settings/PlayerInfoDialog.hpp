#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/PillButton.hpp"
#include "platform/display/TextLabel.hpp"

#include <array>
#include <memory>
#include <string>

namespace keyrush {

// The player's statistics, read from the saved progress when it is made: games played, stars,
// unlocked songs, best score, lifetime notes and coins (short form) and wheel spins, each
// beside its caption. OK plays the button sound and closes; taps count once the entry has ended.
class PlayerInfoDialog : public halcyon::Dialog {
public:
    static constexpr int LABELS = 7;
    static constexpr std::array<const char*, LABELS> CAPTIONS = {
        "Games played", "Stars earned", "Songs unlocked", "Best score",
        "Notes earned", "Coins earned", "Wheel spins"};

    PlayerInfoDialog();

    void activate() override;

    // label0 to label6, in the order of the captions.
    std::array<std::shared_ptr<platform::TextLabel>, LABELS> labels;
    std::shared_ptr<halcyon::PillButton> btnOK;

    // What the labels show for the saved progress now.
    [[nodiscard]] static std::array<std::string, LABELS> statistics();

private:
    void onTap(halcyon::Event& event);
};

} // namespace keyrush
