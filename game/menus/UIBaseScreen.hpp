#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/controllers/UISelectionController.hpp"
#include "framework/display/prototypes/Screen.hpp"
#include "game/menus/BottomBar.hpp"
#include "game/menus/TopBar.hpp"
#include "platform/display/Rect.hpp"

#include <memory>
#include <string_view>

namespace keyrush {

// Base of every menu screen: the menu background, the top bar (and, when asked, the tab
// bar) kept as overlays across menu screens, and one selection controller for the bars'
// buttons and the screen's own. Activation happens when the screen is put in place.
class UIBaseScreen : public halcyon::Screen {
public:
    using Element = halcyon::UISelectionController::Element;

    // The background every menu screen shows, once that class is registered.
    static constexpr std::string_view ANIMATED_BACKGROUND =
        "keyrush.display.ui.decorations::AnimatedBackground";
    // The top bar used when the configuration names no known one.
    static constexpr std::string_view DEFAULT_TOP_BAR = "keyrush.display.ui.topbar::SimpleTopBar";
    // On screens with an offset height, pointer rows below this take no tab taps.
    static constexpr double TAB_TAP_LIMIT_Y = 1054.0;

    UIBaseScreen();

    void addBottomBar();

    void onEnter() override;
    void activate() override;
    void deactivate() override;

    virtual void onButtonPress(const Element& element);
    virtual void onButtonRelease(const Element& element);
    virtual void onButtonSelect(const Element& element);

    // The window of a menu screen's scrolling list for the viewport as it is now: from the
    // screen's top edge down to bottomMargin above the design's bottom (room for the tab bar).
    [[nodiscard]] static platform::Rect listWindow(double bottomMargin);

    // Removes both bars (opening a game does).
    static void removeMenuBars();
    // Refreshes the balances when a menu screen is current (rewards, purchases, gifts);
    // does nothing on other screens.
    static void updateTopBarOfCurrentScreen(bool animate);

    std::shared_ptr<TopBar> topBar;
    std::shared_ptr<BottomBar> bottomBar;
    std::shared_ptr<halcyon::UISelectionController> uiSelectionController;

private:
    [[nodiscard]] std::shared_ptr<BottomBarTab> tabOf(const Element& element) const;
    [[nodiscard]] bool isTopBarElement(const Element& element) const;
    [[nodiscard]] bool ignoresTabTap() const;
    void onPointer(halcyon::Event& event);
    void openCurrencyInfo(const std::string& name);
    void offerFreeCoins();

    double lastPointerY_ = 0.0;
};

} // namespace keyrush
