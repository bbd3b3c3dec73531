#pragma once

#include "game/menus/BalanceItem.hpp"
#include "game/menus/FreeCoinsButton.hpp"
#include "game/menus/TopBar.hpp"

#include <memory>
#include <vector>

namespace keyrush {

// The top bar of the menus: stars, notes and coins with their counters, and the free-coins
// button. Balances animate only when a caller asks for it.
class SimpleTopBar : public TopBar {
public:
    // Lifetime coins a player needs before free coins are offered.

    SimpleTopBar();

    void updateAllValues(bool animate = true) override;
    [[nodiscard]] std::vector<Element> getButtonList() override;

    // Whether free coins can be offered now: a video is ready, the launch still allows one,
    // the bonus screen is not showing and the player has earned enough coins in all.
    [[nodiscard]] static bool isFreeCoinsOfferAvailable();
    void updateFreeButton();

    std::shared_ptr<BalanceItem> starItem;
    std::shared_ptr<BalanceItem> noteItem;
    std::shared_ptr<BalanceItem> coinItem;
    std::shared_ptr<FreeCoinsButton> btnFreeCoins;
};

} // namespace keyrush
