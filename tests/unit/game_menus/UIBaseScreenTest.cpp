/*
 * Drives the menu frame through whole screens: the top and tab bars shared between menu screens,
 * tab switching, balance refreshes, the free coins dialog and the configurable top bar class.
 * Tests open a screen, send input, advance frames and then read the result from the bars or from
 * the stage and navigation singletons. Screen size, configuration and video state are set before
 * the screen opens, since the bars take them up at that point. Tests that loop over cases run
 * TearDown and SetUp for each one to start from fresh state.
 */
#include "MenuHarness.hpp"
#include "framework/display/dialogs/BonusFeedbackWindow.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "game/menus/CurrencyInfoDialog.hpp"
#include "game/menus/SimpleTopBar.hpp"
#include "game/sound/Store.hpp"

namespace keyrush::testing {
namespace {

class UIBaseScreenTest : public MenuHarness {
protected:
    // Looks the bar up by its base class and then casts, so the result is null both when no bar is
    // shown and when the shown bar is not a SimpleTopBar.
    static std::shared_ptr<SimpleTopBar> shownTopBar() {
        return std::dynamic_pointer_cast<SimpleTopBar>(
            halcyon::StageUIController::getInstance().findComponentByClass<TopBar>());
    }
    static std::shared_ptr<halcyon::Screen> current() {
        return halcyon::NavigationController::getInstance().currentScreen();
    }
};

TEST_F(UIBaseScreenTest, BothBarsAreKeptAcrossMenuScreensAndRemovedWhenAGameOpens) {
    progress().earnCoins(80);
    auto first = open<FirstMenuScreen>();
    ASSERT_NE(first, nullptr);
    // These pointers are kept to the end: they let the test compare instances across screens and
    // still inspect both bars after they have left the stage.
    auto top = first->topBar;
    auto bottom = first->bottomBar;
    ASSERT_NE(std::dynamic_pointer_cast<SimpleTopBar>(top), nullptr);
    EXPECT_EQ(top->parent(), stage.get()) << "an overlay, above the screens";
    EXPECT_DOUBLE_EQ(top->x(), 384.0);
    EXPECT_NEAR(top->y(), TopBar::restingY(), 1e-9);
    EXPECT_NEAR(bottom->y(), BottomBar::restingY(), 1e-9);
    EXPECT_EQ(bottom->targetTab, bottom->homeButton);

    // The tap requests the switch; the frames after it let the new screen become current before it
    // is read.
    tap(bottom->musicButton);
    frames(2);
    auto second = std::dynamic_pointer_cast<SecondMenuScreen>(current());
    ASSERT_NE(second, nullptr) << "the song list tab switches at once";
    EXPECT_EQ(melodyNotes, 1);
    EXPECT_EQ(second->topBar, top) << "the same top bar instance";
    EXPECT_EQ(second->bottomBar, bottom) << "the same tab bar instance";
    EXPECT_EQ(countComponents<TopBar>(), 1U);
    EXPECT_EQ(countComponents<BottomBar>(), 1U);
    EXPECT_EQ(bottom->targetTab, bottom->musicButton);
    EXPECT_EQ(bottom->homeButton->frame(), BottomBarTab::LOOK_NORMAL);

    // The new screen's controller takes the bar buttons: back home by the tab.
    tap(bottom->homeButton);
    frames(2);
    EXPECT_NE(std::dynamic_pointer_cast<FirstMenuScreen>(current()), nullptr);
    EXPECT_EQ(melodyNotes, 2);

    openGame();
    EXPECT_EQ(countComponents<TopBar>(), 0U);
    EXPECT_EQ(countComponents<BottomBar>(), 0U);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(bottom->parent(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GameScreen>(current()), nullptr);

    // The next menu screen makes new bars.
    auto again = open<FirstMenuScreen>();
    // The old bar is still held by this test, so its address cannot be reused and a different
    // pointer really means a new bar.
    EXPECT_NE(again->topBar, top);
    EXPECT_EQ(countComponents<TopBar>(), 1U);
}

TEST_F(UIBaseScreenTest, TheTopBarSlidesDownIntoPlaceAtTheTopOfTheVisibleScreen) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{768, 1024}, {1080, 1920}, {1080, 2340}}) {
        SCOPED_TRACE(h);
        TearDown();
        SetUp();
        resize(w, h);
        // Switches directly instead of calling open, after which the bar is already at rest, as
        // the first test checks. Here the start of the slide has to be seen.
        halcyon::NavigationController::getInstance().switchScreen<FirstMenuScreen>();
        auto bar = shownTopBar();
        ASSERT_NE(bar, nullptr);
        const auto& vp = halcyon::ViewPort::getInstance();
        // Works out the resting place from the view port rather than from TopBar::restingY, so the
        // formula itself is checked. With no extra or offset height it is 0. The slide starts one
        // and a half bar heights above that.
        const double rest = -vp.getExtraHeight() - vp.getOffsetHeight() / 1.8;
        EXPECT_NEAR(bar->y(), rest - 1.5 * TopBar::BAR_HEIGHT, 1e-9);
        // The slide takes at most 18 frames: after 9 the bar must be strictly between start and
        // rest, and after 9 more it must have arrived.
        frames(9);
        EXPECT_GT(bar->y(), rest - 1.5 * TopBar::BAR_HEIGHT);
        EXPECT_LT(bar->y(), rest);
        frames(9);
        EXPECT_NEAR(bar->y(), rest, 1e-9);
        EXPECT_DOUBLE_EQ(bar->x(), 384.0);
    }
}

TEST_F(UIBaseScreenTest, ALaunchAllowsOneFreeCoinsVideoUnlessTheLimitIsLower) {
    // The allowance at launch is the smaller of the configured limit and 1, so a limit of 3 still
    // gives 1 and a limit of 0 gives none.
    for (const auto& [limit, allowed] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {3, 1}}) {
        TearDown();
        SetUp();
        // The init capture copies the value, because a structured binding cannot be captured by
        // name before C++20.
        loadConfiguration(
            [n = limit](nlohmann::ordered_json& settings) { settings["videoWatchLimitBetweenGames"] = n; });
        EXPECT_EQ(Store::getInstance().videoWatchesAllowed(), allowed) << limit;
    }
}

TEST_F(UIBaseScreenTest, BalancesCarryOverAndOnlyACallerAsksForTheGainAnimation) {
    auto first = open<FirstMenuScreen>();
    auto bar = shownTopBar();
    progress().earnCoins(25);
    open<SecondMenuScreen>(); // a new screen refreshes without animation
    EXPECT_EQ(bar->coinItem->label->text(), "25");
    EXPECT_FALSE(bar->coinItem->addOn->visible());
    // The bar already shows 25 and the progress now holds 50, so the animated refresh has a gain
    // of 25 to display.
    progress().earnCoins(25);
    bar->updateAllValues(); // a reward's caller
    EXPECT_TRUE(bar->coinItem->addOn->visible());
    EXPECT_EQ(bar->coinItem->addOnLabel->text(), "+25");
    frames(30);
    EXPECT_EQ(bar->coinItem->label->text(), "50");
}

TEST_F(UIBaseScreenTest, ARewardWindowRefreshesTheMenuBalancesWithTheGainWhenClosed) {
    auto first = open<FirstMenuScreen>();
    auto bar = shownTopBar();
    // Earning does not touch the bar by itself, so the gain stays pending until the window's
    // onClosed callback asks for the refresh.
    progress().earnCoins(25);
    auto window = std::make_shared<halcyon::BonusFeedbackWindow>();
    window->setup("Free Coins", "Yay!");
    window->onClosed = [] {
        UIBaseScreen::updateTopBarOfCurrentScreen(true);
    };
    halcyon::StageUIController::getInstance().addComponent(window);
    frames(30);
    EXPECT_FALSE(bar->coinItem->addOn->visible()) << "nothing before it closes";
    tap(window->btnOK);
    EXPECT_TRUE(bar->coinItem->addOn->visible());
    EXPECT_EQ(bar->coinItem->addOnLabel->text(), "+25");

    openGame(); // on the game screen there is no menu bar to refresh
    progress().earnCoins(5);
    // Progress now holds 30 coins, but with the game screen current the call must leave the old
    // bar alone, so its target stays at 25.
    UIBaseScreen::updateTopBarOfCurrentScreen(true);
    EXPECT_EQ(bar->coinItem->targetValue, 25);
}

TEST_F(UIBaseScreenTest, TappingTheCurrentTabPlaysNothingAndSwitchesNothing) {
    auto first = open<FirstMenuScreen>();
    // The home tab is the current one on this screen, so the tap must neither play a note nor
    // replace the screen instance.
    tap(first->bottomBar->homeButton);
    frames(2);
    EXPECT_EQ(current(), first);
    EXPECT_EQ(melodyNotes, 0);
    EXPECT_EQ(first->bottomBar->homeButton->frame(), BottomBarTab::LOOK_CURRENT);
}

TEST_F(UIBaseScreenTest, PressingATabShowsItsSecondLookUntilReleasedOffIt) {
    auto first = open<FirstMenuScreen>();
    auto tab = first->bottomBar->musicButton;
    const auto b = tab->boundsIn(nullptr);
    // Press and release are sent separately instead of through tap, because the look in between is
    // what is checked. A pressed tab uses the same frame as the current tab.
    input->mouseDown({b.x + b.width / 2, b.y + b.height / 2});
    EXPECT_EQ(tab->frame(), BottomBarTab::LOOK_CURRENT);
    input->mouseUp({100, 500}); // released elsewhere: no switch
    frames(2);
    EXPECT_EQ(tab->frame(), BottomBarTab::LOOK_NORMAL);
    EXPECT_EQ(current(), first);
}

TEST_F(UIBaseScreenTest, ABalanceItemShrinksWhilePressedAndOpensItsExplanation) {
    progress().earnCoins(321);
    auto first = open<FirstMenuScreen>();
    auto bar = shownTopBar();
    const auto b = bar->coinItem->boundsIn(nullptr);
    // The centre is computed before the press, since the item shrinks to 0.9 while held; the
    // release then lands on the same point.
    const platform::Point centre{b.x + b.width / 2, b.y + b.height / 2};
    input->mouseDown(centre);
    EXPECT_DOUBLE_EQ(bar->coinItem->scaleX(), 0.9);
    input->mouseUp(centre);
    EXPECT_DOUBLE_EQ(bar->coinItem->scaleX(), 1.0);
    EXPECT_EQ(melodyNotes, 1);
    auto dialog = halcyon::StageUIController::getInstance().findComponentByClass<CurrencyInfoDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtTitle->text(), "MY COINS");
    EXPECT_EQ(dialog->txtAmount->text(), "321");

    frames(30);
    tap(bar->noteItem); // under the shadow now: the open dialog stays the only one
    EXPECT_EQ(countComponents<CurrencyInfoDialog>(), 1U);
}

TEST_F(UIBaseScreenTest, TheFreeCoinsButtonAsksBeforeShowingTheVideo) {
    // 60 lifetime coins are just enough for the button, and the video is made ready before the
    // screen opens so that the new bar comes up active.
    progress().earnCoins(60);
    setVideoReady(true);
    auto first = open<FirstMenuScreen>();
    auto bar = shownTopBar();
    ASSERT_TRUE(bar->btnFreeCoins->isActive());
    const auto b = bar->btnFreeCoins->boundsIn(nullptr);
    input->mouseDown({b.x + b.width / 2, b.y + b.height / 2});
    EXPECT_EQ(bar->btnFreeCoins->frame(), FreeCoinsButton::LOOK_PRESSED);
    input->mouseUp({b.x + b.width / 2, b.y + b.height / 2});
    EXPECT_EQ(bar->btnFreeCoins->frame(), FreeCoinsButton::LOOK_ACTIVE);
    // The ad location is recorded by the tap itself, before the player answers, while the video is
    // shown only after Yes.
    EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation, std::string("adLocationFreeButton"));
    auto ask = halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->txtTitleTwoWayChoice->shownText(), "BONUS");
    EXPECT_EQ(ask->txtMessageTwoWayChoice->shownText(), "WATCH A VIDEO TO GET 25\nFREE COINS?");
    EXPECT_EQ(ask->icon->frame(), halcyon::AlertIcon::TYPE_VIDEO);
    EXPECT_EQ(network->shown, 0);
    frames(30);
    tap(ask->btnYes);
    EXPECT_EQ(network->shown, 1);
    EXPECT_EQ(countComponents<halcyon::TwoWayChoiceDialog>(), 0U);
}

TEST_F(UIBaseScreenTest, AFreeCoinsTapWithNoVideoLeftOnlyDisablesTheButton) {
    progress().earnCoins(60);
    setVideoReady(true);
    auto first = open<FirstMenuScreen>();
    auto bar = shownTopBar();
    // The bar is not refreshed here, so the button still looks active. The tap has to check for a
    // video again and, finding none, disable the button instead of opening the dialog.
    setVideoReady(false); // gone from the cache since the last refresh
    tap(bar->btnFreeCoins);
    EXPECT_EQ(countComponents<halcyon::TwoWayChoiceDialog>(), 0U);
    EXPECT_FALSE(bar->btnFreeCoins->isActive());
    EXPECT_EQ(bar->btnFreeCoins->frame(), FreeCoinsButton::LOOK_DISABLED) << "the release keeps it disabled";
    EXPECT_EQ(network->shown, 0);
}

TEST_F(UIBaseScreenTest, TheConfiguredTopBarIsCreatedByNameAndAnUnknownNameFallsBack) {
    // The flag tells whether a SimpleTopBar is expected. Both the :: and the dotted spelling find
    // the class, naming the base class gives a plain TopBar, and an unknown name ends up as a
    // SimpleTopBar.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"keyrush.display.ui.topbar::SimpleTopBar", true},
        {"keyrush.display.ui.topbar.SimpleTopBar", true},
        {"keyrush.display.ui.topbar::TopBar", false},
        {"no.such::Bar", true},
    };
    for (const auto& [name, simple] : cases) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        loadConfiguration([n = name](nlohmann::ordered_json& settings) { settings["topBarClassName"] = n; });
        auto first = open<FirstMenuScreen>();
        ASSERT_NE(first->topBar, nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<SimpleTopBar>(first->topBar) != nullptr, simple);
        EXPECT_EQ(countComponents<TopBar>(), 1U);
        // A second bar would appear here if the lookup of the existing one depended on its
        // concrete class, so the count is checked for every configured name.
        open<SecondMenuScreen>();
        EXPECT_EQ(countComponents<TopBar>(), 1U) << "reused by class";
    }
}

TEST_F(UIBaseScreenTest, OnAScreenWithAnOffsetHeightTabTapsBelowTheLimitAreIgnored) {
    resize(1080, 2340);
    // The tap limit is tested on a screen with an offset height, so the test stops here if this
    // size no longer gives one.
    ASSERT_GT(halcyon::ViewPort::getInstance().getOffsetHeight(), 0.0);
    auto first = open<FirstMenuScreen>();
    auto tab = first->bottomBar->musicButton;
    // A press reported below the limit (the row the platform keeps for its own gestures).
    for (const std::string type : {platform::Event::MOUSE_DOWN, platform::Event::MOUSE_UP}) {
        // The events go straight to the tab with a hand-set position 10 units past the limit,
        // since a press through the input would have to hit the tab at that point.
        platform::Event e(type, true);
        e.stageX = tab->x();
        e.stageY = UIBaseScreen::TAB_TAP_LIMIT_Y + 10.0;
        tab->dispatchEvent(e);
        if (type == platform::Event::MOUSE_DOWN) {
            EXPECT_EQ(tab->frame(), BottomBarTab::LOOK_NORMAL);
        }
    }
    frames(2);
    EXPECT_EQ(current(), first);
    EXPECT_EQ(melodyNotes, 0);

    // The same tab still works from its normal position, which shows that the earlier events were
    // ignored because of where they were and not because the tab was dead.
    tap(tab); // on the bar itself, above the limit
    frames(2);
    EXPECT_NE(std::dynamic_pointer_cast<SecondMenuScreen>(current()), nullptr);
}

} // namespace
} // namespace keyrush::testing
