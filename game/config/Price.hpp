#pragma once

#include "game/config/PlayerWallet.hpp"

#include <optional>
#include <string_view>

namespace keyrush {

// What something costs or pays: a currency and an amount.
class Price {
public:
    static constexpr int CURRENCY_TYPE_COIN = 1;
    static constexpr int CURRENCY_TYPE_NOTE = 2;
    static constexpr int CURRENCY_TYPE_STAR = 3;
    static constexpr int CURRENCY_TYPE_BONUS = 4;
    static constexpr int CURRENCY_TYPE_VIDEO = 5;

    Price() = default;
    Price(int currencyType, int amount)
        : currency(currencyType)
        , value(amount) {}

    // "coins", "notes", "stars", "bonus" or "video"; none for any other word.
    [[nodiscard]] static std::optional<int> currencyFromWord(std::string_view word);
    [[nodiscard]] static std::optional<Price> fromWord(std::string_view word, int amount);

    [[nodiscard]] bool canPurchase(const PlayerWallet& wallet) const;
    // Spends nothing unless canPurchase; video, star and bonus prices never spend.
    void purchase(PlayerWallet& wallet) const;

    friend bool operator==(const Price&, const Price&) = default;

    int currency = 0;
    int value = 0;
};

} // namespace keyrush
