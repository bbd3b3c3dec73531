#pragma once

namespace keyrush {

// What a price needs to know about the player: the balances of the saved progress
// and whether a rewarded video is ready. The saved-progress and ad models implement it.
class PlayerWallet {
public:
    virtual ~PlayerWallet() = default;
    [[nodiscard]] virtual int playerCoins() const = 0;
    [[nodiscard]] virtual int playerNotes() const = 0;
    virtual void setPlayerCoins(int coins) = 0;
    virtual void setPlayerNotes(int notes) = 0;
    [[nodiscard]] virtual bool hasCachedRewardedVideo() const = 0;
};

} // namespace keyrush
