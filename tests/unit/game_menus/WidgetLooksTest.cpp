// The looks of the menus' small widgets: which look takes taps, which picture a currency
// shows, and the inner mark of the sound and notification icons.
#include "MenuHarness.hpp"

#include "game/display/ui/music/InfoIcon.hpp"
#include "game/display/ui/music/LongButton.hpp"
#include "game/display/ui/music/ShortButton.hpp"
#include "game/display/ui/music/SongNumberIndicator.hpp"
#include "game/display/ui/topbar/ItemIcon.hpp"
#include "game/models/appdata/Price.hpp"

namespace keyrush::testing {
namespace {

using WidgetLooksTest = MenuHarness;

TEST_F(WidgetLooksTest, AShortButtonTakesTapsExceptInItsGreyAndLabelLooks) {
    struct Case {
        int look;
        bool takesTaps;
    };
    const Case cases[] = {{ShortButton::VIDEO_PROMO, true}, {ShortButton::PROMO, true},
                          {ShortButton::GREY, false},       {ShortButton::DEFAULT, true},
                          {ShortButton::LABEL, false},      {ShortButton::BUY, true},
                          {ShortButton::GREY_BUY, false},   {ShortButton::DEFAULT, true}};
    ShortButton button;
    EXPECT_EQ(button.frame(), ShortButton::DEFAULT);
    EXPECT_TRUE(button.mouseEnabled());
    for (const auto& c : cases) {
        button.setFrame(c.look);
        EXPECT_EQ(button.frame(), c.look);
        EXPECT_EQ(button.mouseEnabled(), c.takesTaps) << "look " << c.look;
    }
}

TEST_F(WidgetLooksTest, ALongButtonInAGreyLookStillTakesTaps) {
    LongButton button;
    EXPECT_EQ(button.frame(), LongButton::DEFAULT);
    for (int look = LongButton::DEFAULT; look <= LongButton::LABEL; ++look) {
        button.setFrame(look);
        EXPECT_EQ(button.frame(), look);
        EXPECT_TRUE(button.mouseEnabled()) << "look " << look;
    }
    EXPECT_DOUBLE_EQ(button.originalScaleX, button.scaleX());
}

TEST_F(WidgetLooksTest, AnItemIconShowsThePictureOfEachPriceCurrency) {
    struct Case {
        int currency;
        int look;
    };
    const Case cases[] = {{Price::CURRENCY_TYPE_COIN, ItemIcon::COIN},
                          {Price::CURRENCY_TYPE_NOTE, ItemIcon::NOTE},
                          {Price::CURRENCY_TYPE_STAR, ItemIcon::STAR},
                          {Price::CURRENCY_TYPE_VIDEO, ItemIcon::VIDEO}};
    for (const auto& c : cases) {
        ItemIcon icon;
        icon.setCurrency(c.currency);
        EXPECT_EQ(icon.frame(), c.look) << "currency " << c.currency;
    }
    LongButton button;
    button.initWithPrice(Price(Price::CURRENCY_TYPE_VIDEO, 4), 1);
    EXPECT_EQ(button.icon->frame(), ItemIcon::VIDEO);
    EXPECT_EQ(button.label->text(), "x 3");
}

TEST_F(WidgetLooksTest, TheInnerMarkOfAnInfoIconGoesBackToOnWheneverTheLookIsSet) {
    InfoIcon icon;
    EXPECT_EQ(icon.frame(), InfoIcon::FREE);
    EXPECT_FALSE(icon.innerIcon->visible());
    icon.setFrame(InfoIcon::SOUND);
    EXPECT_TRUE(icon.innerIcon->visible());
    icon.innerIcon->gotoAndStop(InfoIcon::INNER_OFF);
    icon.setFrame(InfoIcon::SOUND);
    EXPECT_EQ(icon.innerIcon->frame(), InfoIcon::INNER_ON) << "the same look set again";
    icon.innerIcon->gotoAndStop(InfoIcon::INNER_OFF);
    icon.setFrame(InfoIcon::NOTIFICATIONS);
    EXPECT_EQ(icon.innerIcon->frame(), InfoIcon::INNER_ON);
    icon.setFrame(InfoIcon::STAR);
    EXPECT_FALSE(icon.innerIcon->visible());
    EXPECT_EQ(icon.totalFrames(), 11);
}

TEST_F(WidgetLooksTest, ASongNumberIndicatorShowsTheNumberOrThePadlock) {
    SongNumberIndicator indicator;
    indicator.setup(false, 42);
    EXPECT_EQ(indicator.frame(), SongNumberIndicator::NUMBER);
    EXPECT_EQ(indicator.label->text(), "42");
    EXPECT_TRUE(indicator.label->visible());
    indicator.setup(true, 7);
    EXPECT_EQ(indicator.frame(), SongNumberIndicator::LOCKED);
    EXPECT_FALSE(indicator.label->visible());
}

} // namespace
} // namespace keyrush::testing
