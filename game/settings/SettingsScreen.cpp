/*
 * Builds the settings tab around one scrolling list. The constructor gives the list its window,
 * fills it and configures its scrolling; after that, activate and deactivate switch the list
 * together with the base screen, and relayout fits it to a changed screen height.
 */
#include "game/settings/SettingsScreen.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/menus/BottomBar.hpp"
#include "platform/display/Container.hpp"

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::SettingsScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::SettingsScreen")

namespace keyrush {

SettingsScreen::SettingsScreen() {
    list = std::make_shared<SettingsList>();
    list->setName("list");
    addChild(list);
    scrollIndicator = std::make_shared<platform::Container>();
    scrollIndicator->setName("scrollIndicator");

    addBottomBar();
    centralizeVertically();
    bottomBar->setTargetTab(bottomBar->settingsButton);
    scrollIndicator->setVisible(false);

    const platform::Rect window = listWindow(BOTTOM_MARGIN);
    list->setPosition(window.x, window.y);
    list->setInitialPosition(list->x(), list->y());
    list->setup();
    list->config(window, false, true, std::nullopt, 0.8, 0.0);
    // The last row scrolls clear of the tab bar.
    list->setCustomHeight(list->customHeight + static_cast<int>(SettingsList::ROWS_TOP));
}

// Repeats the constructor's order, centring the screen before working out the window. The list is
// only moved, not set up again, so its rows are kept.
void SettingsScreen::relayout() {
    centralizeVertically();
    list->moveWindow(listWindow(BOTTOM_MARGIN), halcyon::ViewPort::getInstance().getExtraHeight());
}

void SettingsScreen::activate() {
    UIBaseScreen::activate();
    list->activate();
}

void SettingsScreen::deactivate() {
    UIBaseScreen::deactivate();
    list->deactivate();
}

} // namespace keyrush
