#pragma once

#include "game/menus/UIBaseScreen.hpp"
#include "game/settings/SettingsList.hpp"
#include "platform/display/DisplayObject.hpp"

#include <memory>

namespace keyrush {

// The settings tab: the option rows in a list that scrolls between the top bar and the tab
// bar. Built anew on every visit, so the version button's taps count from zero each time and
// the list opens at its top.
class SettingsScreen : public UIBaseScreen {
public:
    // Room the list leaves for the tab bar under its window.
    static constexpr double BOTTOM_MARGIN = 150.0;

    SettingsScreen();

    void activate() override;
    void deactivate() override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    // The list's window follows the new height; the rows stay scrolled as they were.
    void relayout() override;

    std::shared_ptr<SettingsList> list;
    // The settings list shows no scroll indicator: kept hidden and never attached.
    std::shared_ptr<platform::DisplayObject> scrollIndicator;
};

} // namespace keyrush
