/*
 * Checks how prices are read from currency words and paid from a player's wallet, and that an
 * instrument accepts only known levels. A small in-memory wallet stands behind the PlayerWallet
 * interface, so each purchase can be compared with the balances left afterwards.
 */
#include "game/config/Price.hpp"
#include "game/config/Instrument.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace keyrush {
namespace {

// Starts with 100 coins and 20 notes; the purchase table relies on these balances for its
// exact-fit and one-too-many rows.
class Wallet : public PlayerWallet {
public:
    int playerCoins() const override { return coins; }
    int playerNotes() const override { return notes; }
    void setPlayerCoins(int value) override { coins = value; }
    void setPlayerNotes(int value) override { notes = value; }
    bool hasCachedRewardedVideo() const override { return videoReady; }
    int coins = 100;
    int notes = 20;
    bool videoReady = false;
};

TEST(PriceTest, CurrencyWordsAndNumbers) {
    EXPECT_EQ(Price::fromWord("coins", 5), Price(1, 5));
    EXPECT_EQ(Price::fromWord("notes", 5), Price(2, 5));
    EXPECT_EQ(Price::fromWord("stars", 5), Price(3, 5));
    EXPECT_EQ(Price::fromWord("bonus", 5), Price(4, 5));
    EXPECT_EQ(Price::fromWord("video", 5), Price(5, 5));
    // Words match by exact case, while the constructor takes a currency number as it is, even 7,
    // which has no word.
    EXPECT_EQ(Price::fromWord("Coins", 5), std::nullopt);
    EXPECT_EQ(Price(7, 1).currency, 7);
}

struct PurchaseCase {
    Price price;
    bool videoReady;
    bool canPurchase;
    int coinsAfter;
    int notesAfter;
};

TEST(PriceTest, PurchaseSpendsOnlyCoinsAndNotesWhenAffordable) {
    // A price equal to the balance is affordable and leaves 0. Currencies 3 and 4 are refused even
    // at price 0, and 5 depends only on a ready video and spends nothing.
    const PurchaseCase cases[] = {
        {Price(1, 100), false, true, 0, 20},  {Price(1, 101), false, false, 100, 20},
        {Price(2, 20), false, true, 100, 0},  {Price(2, 21), false, false, 100, 20},
        {Price(3, 0), false, false, 100, 20}, {Price(4, 0), false, false, 100, 20},
        {Price(5, 2), true, true, 100, 20},   {Price(5, 2), false, false, 100, 20},
        {Price(9, 1), true, false, 100, 20},
    };
    for (const auto& c : cases) {
        Wallet wallet;
        wallet.videoReady = c.videoReady;
        EXPECT_EQ(c.price.canPurchase(wallet), c.canPurchase) << c.price.currency << "/" << c.price.value;
        // Called even after canPurchase said no, so purchase itself has to leave the wallet alone
        // in that case.
        c.price.purchase(wallet);
        EXPECT_EQ(wallet.coins, c.coinsAfter) << c.price.currency << "/" << c.price.value;
        EXPECT_EQ(wallet.notes, c.notesAfter) << c.price.currency << "/" << c.price.value;
    }
}

TEST(InstrumentTest, LevelMustBeKnown) {
    Instrument instrument("piano", "Piano", 1, 1, 0.5, 8, 0);
    instrument.setLevelAndMultiplier(Instrument::LEVEL_HARD, 1.2);
    EXPECT_EQ(instrument.level, "hard");
    EXPECT_EQ(instrument.multiplier, 1.2);
    try {
        instrument.setLevelAndMultiplier("expert", 1);
        FAIL() << "an unknown level was taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid level: expert");
    }
    // The level is checked before anything is stored, so the earlier value survives the exception.
    EXPECT_EQ(instrument.level, "hard");
}

} // namespace
} // namespace keyrush
