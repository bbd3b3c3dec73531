#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/display/ui/PillButton.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>

namespace halcyon {

// A card with a title, a rich-text message (both shown in capitals), an optional badge and
// OK. Taps count only once the entry animation has ended; OK plays the button sound and
// closes. Nothing closes it by itself.
class AlertDialog : public Dialog {
public:
    static constexpr double ICON_X = 78.0;
    static constexpr double ICON_Y = 278.0;

    AlertDialog();

    std::shared_ptr<AlertDialog> setup(const std::string& title, const std::string& message,
                                       std::shared_ptr<AlertIcon> icon = nullptr, int iconLook = -1);
    void activate() override;

    std::shared_ptr<platform::TextLabel> txtTitle;
    std::shared_ptr<platform::TextLabel> txtMessage;
    std::shared_ptr<platform::TextLabel> _txtTitle;
    std::shared_ptr<platform::TextLabel> _txtMessage;
    std::shared_ptr<PillButton> btnOK;
    std::shared_ptr<AlertIcon> icon;

    // Upper-cases the text, markup included: the rich-text reader takes tags in any case.
    static std::string toUpper(const std::string& text);

protected:
    struct Layout {
        const char* title;
        const char* message;
    };
    // Builds the card with its two labels under the given part names.
    explicit AlertDialog(Layout layout);
    // Adds a pill button under a part name, its left edge at x.
    std::shared_ptr<PillButton> addButton(const char* name, const std::string& text, double x, double width,
                                          PillButton::Style style = PillButton::Style::Primary);

    virtual void onTap(Event& event);
    void tapped(Event& event) { onTap(event); }
    // OK, for Enter, Space and Escape alike.
    void pressDefaultButton() override;
    void pressOtherButton() override { pressDefaultButton(); }
    [[nodiscard]] static bool isTarget(const Event& event, const std::shared_ptr<PillButton>& button);
    void playButtonSound() const;

    static constexpr double BUTTON_Y = 640.0;
};

} // namespace halcyon
