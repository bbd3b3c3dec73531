#pragma once

#include "framework/display/Relayout.hpp"

#include "framework/controllers/NavigationController.hpp"
#include "game/menus/BottomBarTab.hpp"
#include "platform/display/Clip.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace keyrush {

// The tab bar of the menu screens, an overlay kept across them. A tab is shown only once the
// screen it leads to is registered as a creatable screen class under its name.
class BottomBar : public platform::Clip, public halcyon::Relayout {
public:
    // The screens of the four tabs, by their registered class names.
    static constexpr std::string_view HOME = "keyrush.display.screens.menus::HomeScreen";
    static constexpr std::string_view MUSIC = "keyrush.display.screens.menus::MusicScreen";
    static constexpr std::string_view BONUS = "keyrush.display.screens.menus::BonusScreen";
    static constexpr std::string_view SETTINGS = "keyrush.display.screens.menus::SettingsScreen";

    static constexpr double BAR_HEIGHT = 112.0;
    static constexpr double SLIDE_TIME = 0.15;

    BottomBar();

    void setTargetTab(const std::shared_ptr<BottomBarTab>& tab);
    void setBonusEnabled(bool flag);
    [[nodiscard]] bool navigationLocked() const { return navigationLocked_; }
    void setNavigationLocked(bool locked);
    [[nodiscard]] bool hasBonus() const { return hasBonus_; }
    void setHasBonus(bool flag) { hasBonus_ = flag; }

    // Shows the tabs whose screens are registered, spread evenly over the bar; run at
    // construction, and again by whoever registers a screen class later.
    void showAvailableTabs();
    // The tab leading to a screen class name, or null.
    [[nodiscard]] std::shared_ptr<BottomBarTab> tabFor(std::string_view screenClassName) const;

    // The screen class registered under a tab's name (registered with
    // HALCYON_REGISTER_CREATABLE_CLASS as a halcyon::Screen), or none yet.
    [[nodiscard]] static std::optional<halcyon::ScreenClass> screenClassOf(std::string_view screenClassName);
    // Whether the current screen is the class registered under that name.
    [[nodiscard]] static bool isScreenCurrent(std::string_view screenClassName);
    [[nodiscard]] static double restingY();
    // Goes straight to its resting place for the viewport as it is now.
    void relayout() override;

    std::shared_ptr<BottomBarTab> homeButton;
    std::shared_ptr<BottomBarTab> musicButton;
    std::shared_ptr<BottomBarTab> bonusButton;
    std::shared_ptr<BottomBarTab> settingsButton;
    std::vector<std::shared_ptr<BottomBarTab>> tabs;
    std::shared_ptr<BottomBarTab> targetTab;

protected:
    void onStageChanged(platform::Stage* stage) override;

private:
    void showBadge(bool shown);

    bool hasBonus_ = false;
    bool navigationLocked_ = false;
    bool slid_ = false;
};

} // namespace keyrush
