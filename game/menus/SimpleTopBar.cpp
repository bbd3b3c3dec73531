/*
 * Assembles the balance bar and copies the saved progress into it on request. updateAllValues() is
 * the common refresh: it reads the three totals and then lets the store decide, through
 * updateFreeButton(), whether the offer button is live. Nothing here listens for balance changes,
 * so code that changes a balance has to ask for the refresh.
 */
#include "game/menus/SimpleTopBar.hpp"

#include "framework/natives/ads/AdManager.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/config/AdLocations.hpp"
#include "game/menus/BottomBar.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::SimpleTopBar, keyrush::TopBar,
                                 "keyrush.display.ui.topbar::SimpleTopBar")

namespace keyrush {

namespace {
// Left edges of the three items and the centre of the button, around the bar's centre.
constexpr double kStarX = -353.0;
// The items stand 210 apart: -353 + 210 = -143, and -143 + 210 = 67.
constexpr double kNoteX = -143.0;
constexpr double kCoinX = 67.0;
constexpr double kButtonX = 316.0;
constexpr double kTop = 28.0;

std::shared_ptr<BalanceItem> makeItem(const char* name, int look, double x) {
    auto item = std::make_shared<BalanceItem>(look);
    item->setName(name);
    item->setPosition(x, kTop);
    return item;
}
} // namespace

SimpleTopBar::SimpleTopBar() {
    starItem = makeItem("starItem", ItemIcon::STAR, kStarX);
    noteItem = makeItem("noteItem", ItemIcon::NOTE, kNoteX);
    coinItem = makeItem("coinItem", ItemIcon::COIN, kCoinX);
    for (const auto& item : {starItem, noteItem, coinItem}) {
        item->addOn->setVisible(false);
        addChild(item);
    }
    btnFreeCoins = std::make_shared<FreeCoinsButton>();
    btnFreeCoins->setName("btnFreeCoins");
    // The button is drawn around its centre, so half an item's height brings it level with the
    // middle of the items.
    btnFreeCoins->setPosition(kButtonX, kTop + BalanceItem::HEIGHT / 2.0);
    btnFreeCoins->gotoAndStop(FreeCoinsButton::LOOK_DISABLED);
    addChild(btnFreeCoins);
    // A virtual call in a constructor stops at this class, so an override in a derived bar would
    // not run here.
    updateAllValues(false);
}

void SimpleTopBar::updateAllValues(bool animate) {
    const auto& progress = PersistentData::getInstance();
    starItem->update(progress.getAmountOfUnlockedStars(), animate);
    noteItem->update(progress.playerNotes(), animate);
    coinItem->update(progress.playerCoins(), animate);
    updateFreeButton();
}

// UIBaseScreen feeds these to its selection controller and chooses the action by element name, so
// the names set in the constructor are part of the contract.
std::vector<TopBar::Element> SimpleTopBar::getButtonList() {
    return {starItem, noteItem, coinItem, btnFreeCoins};
}

bool SimpleTopBar::isFreeCoinsOfferAvailable() {
    return Store::getInstance().isFreeCoinsButtonEnabled(BottomBar::isScreenCurrent(BottomBar::BONUS));
}

void SimpleTopBar::updateFreeButton() {
    btnFreeCoins->setActive(isFreeCoinsOfferAvailable());
}

} // namespace keyrush
