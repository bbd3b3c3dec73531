#include "game/songlist/MusicScreen.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/menus/BottomBar.hpp"

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::MusicScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::MusicScreen")

namespace keyrush {

MusicScreen::MusicScreen() {
    list = std::make_shared<MusicList>();
    list->setName("list");
    addChild(list);
    scrollIndicator = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListScrollIndicator");
    scrollIndicator->setName("scrollIndicator");
    scrollIndicator->setX(INDICATOR_X);
    addChild(scrollIndicator);

    addBottomBar();
    centralizeVertically();
    bottomBar->setTargetTab(bottomBar->musicButton);
    scrollIndicator->setVisible(false);
    prepareList();
}

void MusicScreen::prepareList() {
    const platform::Rect window = listWindow(BOTTOM_MARGIN);
    list->setPosition(window.x, window.y);
    list->setInitialPosition(list->x(), list->y());
    list->setIndicator(scrollIndicator);
    list->setup();
    // The window runs from the list's top to the tab bar; the content is one top margin taller
    // than its rows so that the closing row scrolls clear of the tab bar.
    list->config(window, false, true, std::nullopt, 0.8, 0.0);
    list->setCustomHeight(list->customHeight + static_cast<int>(MusicList::ROWS_TOP));
    list->loadDisplayState();
}

void MusicScreen::relayout() {
    centralizeVertically();
    list->moveWindow(listWindow(BOTTOM_MARGIN), halcyon::ViewPort::getInstance().getExtraHeight());
}

void MusicScreen::activate() {
    UIBaseScreen::activate();
    list->activate();
}

void MusicScreen::deactivate() {
    UIBaseScreen::deactivate();
    list->deactivate();
    list->saveDisplayState();
}

} // namespace keyrush
