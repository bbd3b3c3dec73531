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
    const double extra = halcyon::ViewPort::getInstance().getExtraHeight();
    list->setY(list->y() - extra);
    list->setInitialPosition(list->x(), list->y());
    list->setIndicator(scrollIndicator);
    list->setup();
    // The window runs from the list's top to the tab bar; the content is one top margin taller
    // than its rows so that the closing row scrolls clear of the tab bar.
    list->config({list->initialX, list->initialY, static_cast<double>(halcyon::ViewPort::originalX),
                  halcyon::ViewPort::originalY - list->y() - BOTTOM_MARGIN},
                 false, true, std::nullopt, 0.8, 0.0);
    list->setCustomHeight(list->customHeight + static_cast<int>(MusicList::ROWS_TOP));
    list->loadDisplayState();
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
