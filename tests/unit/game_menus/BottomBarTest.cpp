/*
 * Checks which tabs the bar shows and where, their looks, the bonus badge, the navigation lock and
 * the slide to its resting height. Tests of plain state build a bar alone and call its setters.
 * The lock test takes the bar of an open screen, since a tap needs it on the stage, and the last
 * test adds it as an overlay component.
 */
#include "MenuHarness.hpp"

namespace keyrush::testing {
namespace {

class BottomBarTest : public MenuHarness {};

TEST_F(BottomBarTest, OnlyTabsWhoseScreensAreRegisteredAreShown) {
    auto bar = std::make_shared<BottomBar>();
    // This program registers stand-ins for the home, song list and bonus screens only.
    EXPECT_TRUE(bar->homeButton->visible());
    EXPECT_TRUE(bar->musicButton->visible());
    EXPECT_TRUE(bar->bonusButton->visible());
    EXPECT_FALSE(bar->settingsButton->visible());
    EXPECT_LT(bar->homeButton->x(), bar->musicButton->x());
    EXPECT_LT(bar->musicButton->x(), bar->bonusButton->x());
    // 384 is half the stage width of 768 that SetUp chose, so the middle one of three shown tabs
    // stands in the centre.
    EXPECT_NEAR(bar->musicButton->x(), 384.0, 1e-9) << "the shown tabs spread evenly";
    // A hidden tab keeps its place in the list, here the last one.
    ASSERT_EQ(bar->tabs.size(), 4U);
    EXPECT_EQ(bar->tabs[3], bar->settingsButton);
    for (const auto& tab : bar->tabs) {
        EXPECT_EQ(tab->frame(), BottomBarTab::LOOK_NORMAL);
    }
    EXPECT_FALSE(bar->bonusButton->alertIcon->visible());
}

TEST_F(BottomBarTest, TheBonusBadgeNeverShowsOnTheBonusTabAndReturnsElsewhere) {
    auto bar = std::make_shared<BottomBar>();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool badge;
    };
    // The steps share one bar, so each expected badge rests on the steps before it. Availability
    // is remembered while the bonus tab is current, which is why the badge returns on the song
    // list without another call to setBonusEnabled.
    const std::vector<Step> steps = {
        {"home current", [&] { bar->setTargetTab(bar->homeButton); }, false},
        {"a bonus becomes available", [&] { bar->setBonusEnabled(true); }, true},
        {"the bonus screen is current", [&] { bar->setTargetTab(bar->bonusButton); }, false},
        {"the date answers again there", [&] { bar->setBonusEnabled(true); }, false},
        {"back on the song list", [&] { bar->setTargetTab(bar->musicButton); }, true},
        {"the bonus is taken", [&] { bar->setBonusEnabled(false); }, false},
        {"and the home screen", [&] { bar->setTargetTab(bar->homeButton); }, false},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(bar->bonusButton->alertIcon->visible(), step.badge) << step.what;
    }
    EXPECT_FALSE(bar->hasBonus());
    EXPECT_EQ(bar->homeButton->frame(), BottomBarTab::LOOK_CURRENT);
    EXPECT_EQ(bar->musicButton->frame(), BottomBarTab::LOOK_NORMAL);
}

TEST_F(BottomBarTest, WhileNavigationIsLockedTheBarIsHalfTransparentAndIgnoresTaps) {
    auto first = open<FirstMenuScreen>();
    auto bar = first->bottomBar;
    bar->setNavigationLocked(true);
    EXPECT_TRUE(bar->navigationLocked());
    EXPECT_DOUBLE_EQ(bar->alpha(), 0.5);
    tap(bar->musicButton);
    frames(2);
    EXPECT_EQ(halcyon::NavigationController::getInstance().currentScreen(), first);
    // The harness raises this count whenever the menu note hook runs, so zero shows that the
    // locked tap did not even play its note.
    EXPECT_EQ(melodyNotes, 0);

    bar->setNavigationLocked(false);
    EXPECT_DOUBLE_EQ(bar->alpha(), 1.0);
    tap(bar->musicButton);
    frames(2);
    EXPECT_NE(std::dynamic_pointer_cast<SecondMenuScreen>(
                  halcyon::NavigationController::getInstance().currentScreen()),
              nullptr);
}

TEST_F(BottomBarTest, TheBarRestsHigherOnScreensTallerThanTheCapAndSlidesIn) {
    // In the third case the bar rests at 1037 - 83.2 + 15 = 968.8, which is 68.2 units higher than
    // in the other two.
    const std::vector<std::tuple<int, int, double>> cases = {
        {768, 1024, 1037.0}, {1080, 1920, 1037.0}, {1080, 2340, 1037.0 - 166.4 / 2.0 + 15.0}};
    for (const auto& [w, h, rest] : cases) {
        resize(w, h);
        auto bar = std::make_shared<BottomBar>();
        halcyon::StageUIController::getInstance().addComponent(bar);
        // Before any frame has run the bar stands one and a half bar heights below its rest.
        EXPECT_NEAR(bar->y(), rest + 1.5 * BottomBar::BAR_HEIGHT, 1e-3) << h;
        frames(10); // 0.15 s
        EXPECT_NEAR(bar->y(), rest, 1e-3) << h;
        // The bar leaves the overlays before the next size is tried, so that each size starts with
        // its own.
        halcyon::StageUIController::getInstance().removeComponent(bar);
    }
}

} // namespace
} // namespace keyrush::testing
