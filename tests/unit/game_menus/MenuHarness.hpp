#pragma once

// A whole menu frame on a virtual clock: the one game harness with the shipped configuration, a
// fresh saved progress in a temporary folder, a desktop ad network that can hold a video, and a
// recorded menu melody.
#include "framework/controllers/EventManager.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "tests/support/GameHarness.hpp"

namespace keyrush::testing {

// Two menu screens with the tab bar, standing in for the home and song list screens, and a
// bonus screen; registered under those screens' names so their tabs show.
class FirstMenuScreen : public UIBaseScreen {
public:
    FirstMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->homeButton);
    }
};
class SecondMenuScreen : public UIBaseScreen {
public:
    SecondMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->musicButton);
    }
};
class BonusMenuScreen : public UIBaseScreen {
public:
    BonusMenuScreen() {
        addBottomBar();
        bottomBar->setTargetTab(bottomBar->bonusButton);
    }
};
// What a game looks like to the menus: a screen that is not a menu screen.
class GameScreen : public halcyon::Screen {};

using VideoNetwork = VideoRecorder;

class MenuHarness : public GameHarness<> {
protected:
    void SetUp() override {
        makeFolder("keyrush-menus");
        startFrame();
        loadConfiguration();
        openProgress([] { return 0.5; });
        addVideoNetwork();
        countMelodyNotes();
    }

    static void resetAll() { resetSingletons(); }

    // The shipped configuration, with changes made to its settings first.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        auto document = shippedDocument();
        change(document["settings"]);
        loadDocument(document);
    }

    template <class T> std::shared_ptr<T> open() {
        halcyon::NavigationController::getInstance().switchScreen<T>();
        frames(30); // bars and dialogs finish their entries
        return std::dynamic_pointer_cast<T>(halcyon::NavigationController::getInstance().currentScreen());
    }

    // What opening a game does to the menus, in the application object's order.
    void openGame() {
        halcyon::StageUIController::getInstance().removeBackground();
        UIBaseScreen::removeMenuBars();
        halcyon::EventManager::getInstance().removeAllEventListeners();
        halcyon::Animations::stopAll();
        halcyon::NavigationController::getInstance().switchScreen<GameScreen>();
        frames(2);
    }
};

} // namespace keyrush::testing
