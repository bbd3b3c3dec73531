/*
 * Lays out the menu tabs, slides the bar in the first time it joins a stage, and tracks which tab
 * is current. Tabs are matched to screens through the class registry by name, and those without a
 * registered screen are hidden. The alert badge on the bonus tab depends on both targetTab and
 * hasBonus_, so setTargetTab and setBonusEnabled each work it out from the other's stored state.
 */
#include "game/menus/BottomBar.hpp"

#include "framework/controllers/NavigationController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(keyrush::BottomBar, "keyrush.display.ui.bottombar::BottomBar")

namespace keyrush {

namespace {
using halcyon::Animations;
constexpr double kBarLeft = 24.0;
constexpr double kBarWidth = 720.0;
// The card's top and the tabs' centre line, above the bar's resting line.
constexpr double kCardTop = -140.0;
// Comes to -140 + 56 = -84, measured from the bar's own y.
constexpr double kTabsY = kCardTop + BottomBar::BAR_HEIGHT / 2.0;
} // namespace

BottomBar::BottomBar() {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.BottomBarBackground");
    card->setPosition(kBarLeft - 24.0, kCardTop - 24.0); // the art has a 24-unit margin for its shadow
    card->setMouseEnabled(false);
    addChild(card);

    homeButton = std::make_shared<BottomBarTab>("homeButton", "Home", std::string(HOME), false);
    musicButton = std::make_shared<BottomBarTab>("musicButton", "Music", std::string(MUSIC), false);
    bonusButton = std::make_shared<BottomBarTab>("bonusButton", "Bonus", std::string(BONUS), true);
    settingsButton =
        std::make_shared<BottomBarTab>("settingsButton", "Settings", std::string(SETTINGS), false);
    tabs = {homeButton, musicButton, bonusButton, settingsButton};
    for (const auto& tab : tabs) {
        tab->gotoAndStop(BottomBarTab::LOOK_NORMAL);
        addChild(tab);
    }
    bonusButton->alertIcon->setVisible(false);
    showAvailableTabs();
    setY(restingY());
}

// With no offset the bar rests at 1037; an offset of 100 gives 1037 - 50 + 15 = 1002.
double BottomBar::restingY() {
    const double offset = halcyon::ViewPort::getInstance().getOffsetHeight();
    return offset > 0.0 ? 1037.0 - offset / 2.0 + 15.0 : 1037.0;
}

void BottomBar::relayout() {
    // A slide still running would carry the bar on to the old resting place after setY, so it is
    // stopped first.
    Animations::stop(shared_from_this());
    setY(restingY());
}

void BottomBar::onStageChanged(platform::Stage* stage) {
    Clip::onStageChanged(stage);
    // The slide happens once in the bar's life: slid_ is never cleared, so joining a stage again
    // leaves the bar where it is.
    if (stage == nullptr || slid_) {
        return;
    }
    slid_ = true;
    const double rest = restingY();
    // Starts 168 units below the resting line, one and a half bar heights.
    setY(rest + 1.5 * BAR_HEIGHT);
    Animations::engine().to<platform::DisplayObject>(shared_from_this(), SLIDE_TIME,
                                                     {{Animations::y(), rest}});
}

// Hidden tabs leave no gap, as the 720 units are shared among the visible ones. Four tabs get
// cells of 180 with centres at 114, 294, 474 and 654; three get cells of 240 with centres at 144,
// 384 and 624.
void BottomBar::showAvailableTabs() {
    std::vector<std::shared_ptr<BottomBarTab>> shown;
    for (const auto& tab : tabs) {
        const bool available = screenClassOf(tab->screenClassName).has_value();
        tab->setVisible(available);
        if (available) {
            shown.push_back(tab);
        }
    }
    // Counting at least one tab avoids a division by zero when no screen is registered.
    const double cell = kBarWidth / static_cast<double>(std::max<std::size_t>(shown.size(), 1));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition(kBarLeft + cell * (static_cast<double>(i) + 0.5), kTabsY);
    }
}

std::optional<halcyon::ScreenClass> BottomBar::screenClassOf(std::string_view screenClassName) {
    // Looked up by name only: trying a factory would build a throwaway screen.
    const auto type = halcyon::ClassRegistry::instance().classFromName(screenClassName);
    if (!type) {
        return std::nullopt;
    }
    const std::type_index found = *type;
    // The factory captures its own copy of the type, so it stays valid after this function
    // returns. The screen is built only when the factory is called.
    return halcyon::ScreenClass{found, [found] {
                                    return halcyon::ClassRegistry::instance().create<halcyon::Screen>(found);
                                }};
}

std::shared_ptr<BottomBarTab> BottomBar::tabFor(std::string_view screenClassName) const {
    for (const auto& tab : tabs) {
        if (tab->screenClassName == screenClassName) {
            return tab;
        }
    }
    return nullptr;
}

bool BottomBar::isScreenCurrent(std::string_view screenClassName) {
    if (!halcyon::NavigationController::exists()) {
        return false;
    }
    const auto& current = halcyon::NavigationController::getInstance().currentScreenClass;
    const auto type = halcyon::ClassRegistry::instance().classFromName(screenClassName);
    // False as well when no screen is current or the name isn't registered, so an unknown name
    // never matches.
    return current && type && current->type == *type;
}

void BottomBar::showBadge(bool shown) {
    bonusButton->alertIcon->setVisible(shown);
}

void BottomBar::setTargetTab(const std::shared_ptr<BottomBarTab>& tab) {
    // Every tab is reset before one is marked, so at most one has the current look. A null tab
    // just clears the mark.
    for (const auto& each : tabs) {
        each->gotoAndStop(BottomBarTab::LOOK_NORMAL);
    }
    targetTab = tab;
    if (tab) {
        tab->gotoAndStop(BottomBarTab::LOOK_CURRENT);
    }
    // The badge is hidden while the bonus tab is the current one and comes back on leaving it if a
    // bonus is still waiting.
    showBadge(tab != bonusButton && hasBonus_);
}

void BottomBar::setBonusEnabled(bool flag) {
    showBadge(flag && targetTab != bonusButton);
    // Kept even when the badge stays hidden, because setTargetTab needs it later. setHasBonus
    // changes the same flag without touching the badge, which then follows at the next
    // setTargetTab.
    hasBonus_ = flag;
}

// Locking dims the whole bar and stops the tabs from taking taps; unlocking restores both. The
// marked tab and the badge are left alone.
void BottomBar::setNavigationLocked(bool locked) {
    navigationLocked_ = locked;
    setAlpha(locked ? 0.5 : 1.0);
    for (const auto& tab : tabs) {
        tab->setMouseEnabled(!locked);
    }
}

} // namespace keyrush
