/*
 * Decides what a window resize does to the layout. A current screen that cannot lay itself out
 * again keeps its old design area, pinned on the stage, until a new screen is about to come;
 * otherwise the viewport is measured and everything is laid out at once.
 */
#include "framework/display/WindowLayout.hpp"

#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/Relayout.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/prototypes/Screen.hpp"
#include "platform/display/Stage.hpp"

#include <vector>

namespace halcyon {

void WindowLayout::onResize(platform::Stage& stage) {
    if (stage.pinnedDesignArea()) {
        return; // still showing the kept layout; the stage has fitted it to the new size
    }
    const auto& screen =
        NavigationController::exists() ? NavigationController::getInstance().currentScreen() : nullptr;
    if (screen && !screen->canRelayout()) {
        // Pins the figures the screen was laid out with, so the viewport must not be measured
        // before this.
        const auto& viewPort = ViewPort::getInstance();
        stage.pinDesignArea(platform::Rect{viewPort.getScreenLeft(), viewPort.getScreenTop(),
                                           viewPort.getScreenWidth(), viewPort.getScreenHeight()});
        return;
    }
    measureAndLayOut(stage, true);
}

void WindowLayout::beforeNewScreen(platform::Stage& stage) {
    if (!stage.pinnedDesignArea()) {
        return;
    }
    stage.pinDesignArea(std::nullopt);
    // Catches up with the resizes passed over while pinned. The old screen is left out because it
    // cannot lay itself out again.
    measureAndLayOut(stage, false);
}

void WindowLayout::measureAndLayOut(platform::Stage& stage, bool screenToo) {
    // Comes first, because the relayouts below work from the viewport's figures.
    ViewPort::getInstance().measureScreen(stage.pixelWidth(), stage.pixelHeight());
    if (screenToo && NavigationController::exists()) {
        if (const auto screen = NavigationController::getInstance().currentScreen()) {
            screen->relayout();
        }
    }
    if (!StageUIController::exists()) {
        return;
    }
    auto& ui = StageUIController::getInstance();
    // A copy: a component may add or remove others while it lays itself out.
    std::vector<StageUIController::Component> components = ui.components();
    if (const auto& background = ui.getBackground()) {
        components.insert(components.begin(), background);
    }
    for (const auto& component : components) {
        // Components that do not implement Relayout keep their layout.
        if (auto* layout = dynamic_cast<Relayout*>(component.get())) {
            layout->relayout();
        }
    }
}

} // namespace halcyon
