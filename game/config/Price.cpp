/*
 * Maps currency words to types, and tests and takes payment through the wallet interface, which
 * holds the balances; a price itself never changes here.
 */
#include "game/config/Price.hpp"

namespace keyrush {

std::optional<int> Price::currencyFromWord(std::string_view word) {
    if (word == "coins") {
        return CURRENCY_TYPE_COIN;
    }
    if (word == "notes") {
        return CURRENCY_TYPE_NOTE;
    }
    if (word == "stars") {
        return CURRENCY_TYPE_STAR;
    }
    if (word == "bonus") {
        return CURRENCY_TYPE_BONUS;
    }
    if (word == "video") {
        return CURRENCY_TYPE_VIDEO;
    }
    return std::nullopt;
}

std::optional<Price> Price::fromWord(std::string_view word, int amount) {
    if (const auto currencyType = currencyFromWord(word)) {
        return Price(*currencyType, amount);
    }
    return std::nullopt;
}

// A balance equal to the price is enough: 30 coins buy an item costing 30. Star, bonus and unknown
// currencies are refused.
bool Price::canPurchase(const PlayerWallet& wallet) const {
    switch (currency) {
    case CURRENCY_TYPE_COIN:
        return value <= wallet.playerCoins();
    case CURRENCY_TYPE_NOTE:
        return value <= wallet.playerNotes();
    case CURRENCY_TYPE_VIDEO:
        return wallet.hasCachedRewardedVideo();
    default:
        return false;
    }
}

void Price::purchase(PlayerWallet& wallet) const {
    // Returns without telling the caller, who has to ask canPurchase first to know whether the
    // payment went through.
    if (!canPurchase(wallet)) {
        return;
    }
    // A video price passes the check above but has no balance to reduce, so neither branch runs.
    if (currency == CURRENCY_TYPE_COIN) {
        wallet.setPlayerCoins(wallet.playerCoins() - value);
    } else if (currency == CURRENCY_TYPE_NOTE) {
        wallet.setPlayerNotes(wallet.playerNotes() - value);
    }
}

} // namespace keyrush
