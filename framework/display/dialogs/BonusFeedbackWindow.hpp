#pragma once

#include "framework/display/dialogs/AlertDialog.hpp"

#include <functional>

namespace halcyon {

// The window of a reward: closes like an alert, then runs onClosed (the menu refreshes its
// balances there, with the gain animation).
class BonusFeedbackWindow : public AlertDialog {
public:
    BonusFeedbackWindow();
    void dispose() override;

    std::function<void()> onClosed;
};

} // namespace halcyon
