/*
 * Checks the top bar's own behaviour: the balances it reads from saved progress, the order of its
 * buttons and the rules behind the free coins button. Progress, video state and allowance are set
 * first where a test needs them, because the bar reads them as it is created, either directly or
 * by opening a menu screen. Later changes reach it through updateAllValues.
 */
#include "game/menus/SimpleTopBar.hpp"
#include "MenuHarness.hpp"
#include "game/sound/Store.hpp"

namespace keyrush::testing {
namespace {

class SimpleTopBarTest : public MenuHarness {};

TEST_F(SimpleTopBarTest, ShowsTheSavedBalancesAndListsItsFourButtons) {
    // The two amounts cover both label formats: 1234 is shown in full, while 123456 becomes
    // thousands with one decimal, 123.456 rounding to 123.5K.
    progress().earnCoins(1234);
    progress().earnNotes(123456);
    progress().setSongStatus(100, 3, progress().getArrayfiedSongStatuses().front()->songName,
                             progress().selectedInstrumentId());
    auto bar = std::make_shared<SimpleTopBar>();
    EXPECT_EQ(bar->coinItem->label->text(), "1234");
    EXPECT_EQ(bar->noteItem->label->text(), "123.5K");
    EXPECT_EQ(bar->starItem->label->text(), "3");
    EXPECT_EQ(bar->starItem->icon->frame(), ItemIcon::STAR);
    EXPECT_EQ(bar->noteItem->icon->frame(), ItemIcon::NOTE);
    EXPECT_EQ(bar->coinItem->icon->frame(), ItemIcon::COIN);
    const auto list = bar->getButtonList();
    ASSERT_EQ(list.size(), 4U);
    EXPECT_EQ(list[0]->name(), "starItem");
    EXPECT_EQ(list[1]->name(), "noteItem");
    EXPECT_EQ(list[2]->name(), "coinItem");
    EXPECT_EQ(list[3]->name(), "btnFreeCoins");
}

// One row of the rule table. 59 and 60 coins sit on either side of the lifetime threshold; the
// later rows use 500 coins, so the one other rule they break must be what disables the button.
struct FreeButtonCase {
    const char* what;
    int lifetimeCoins;
    bool videoReady;
    int allowance;
    bool onBonusScreen;
    bool active;
};

TEST_F(SimpleTopBarTest, TheFreeCoinsButtonWorksOnlyWhenAllFourRulesHold) {
    const std::vector<FreeButtonCase> cases = {
        {"59 lifetime coins", 59, true, 1, false, false},   {"60 lifetime coins", 60, true, 1, false, true},
        {"no video", 500, false, 1, false, false},          {"allowance used up", 500, true, 0, false, false},
        {"on the bonus screen", 500, true, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the harness for each row, so coins, allowance and screen from the previous row
        // cannot affect this one.
        TearDown();
        SetUp();
        progress().earnCoins(c.lifetimeCoins);
        progress().setPlayerCoins(0); // spent: only the lifetime total counts
        setVideoReady(c.videoReady);
        Store::getInstance().setVideoWatchesAllowed(c.allowance);
        if (c.onBonusScreen) {
            open<BonusMenuScreen>();
        } else {
            open<FirstMenuScreen>();
        }
        auto bar = std::dynamic_pointer_cast<SimpleTopBar>(
            halcyon::StageUIController::getInstance().findComponentByClass<TopBar>());
        ASSERT_NE(bar, nullptr);
        auto& button = *bar->btnFreeCoins;
        EXPECT_EQ(button.isActive(), c.active);
        EXPECT_EQ(button.mouseEnabled(), c.active);
        EXPECT_EQ(button.pulsing, c.active);
        EXPECT_EQ(button.frame(), c.active ? FreeCoinsButton::LOOK_ACTIVE : FreeCoinsButton::LOOK_DISABLED);
        EXPECT_DOUBLE_EQ(button.alpha(), c.active ? 1.0 : 0.8);
        EXPECT_EQ(tweens->isTweening(bar->btnFreeCoins), c.active);
    }
}

TEST_F(SimpleTopBarTest, TheButtonPulsesOnceAndStopsWhenTheVideoGoes) {
    progress().earnCoins(100);
    setVideoReady(true);
    auto bar = std::make_shared<SimpleTopBar>();
    game->addChild(bar);
    ASSERT_TRUE(bar->btnFreeCoins->pulsing);
    frames(18); // half way up the pulse
    const double grown = bar->btnFreeCoins->scaleX();
    EXPECT_GT(grown, 1.09);
    // The scale must be exactly what it was before the call; a pulse started again from 1.0 would
    // fail here.
    bar->updateAllValues(false); // still active: the running pulse is kept
    EXPECT_DOUBLE_EQ(bar->btnFreeCoins->scaleX(), grown);
    frames(18);
    EXPECT_LT(bar->btnFreeCoins->scaleX(), grown) << "and back";

    setVideoReady(false);
    bar->updateAllValues(false);
    EXPECT_FALSE(bar->btnFreeCoins->pulsing);
    EXPECT_DOUBLE_EQ(bar->btnFreeCoins->scaleX(), 1.0);
    // Gives a leftover tween time to move the scale away from 1.0 again.
    frames(30);
    EXPECT_DOUBLE_EQ(bar->btnFreeCoins->scaleX(), 1.0) << "no animation left";
}

TEST_F(SimpleTopBarTest, TheBaseBarOnlyReportsThatItDoesNotUpdate) {
    TopBar base;
    base.updateAllValues();
    EXPECT_NE(log.find("[TopBar] Method updateAllValues not implemented!"), std::string::npos);
    EXPECT_TRUE(base.getButtonList().empty());
}

} // namespace
} // namespace keyrush::testing
