#pragma once

namespace keyrush {

class PianoScreen;

// The running game's score, coins and stars: kept in the store for the results, shown by the
// in-game display and told to the application as they change.
class GameScore {
public:
    explicit GameScore(PianoScreen& screen)
        : screen_(screen) {}

    // A new game starts from nothing.
    void reset();
    void addPoints(int points);
    void addCoins(int coins);
    // One more star (at most five); the star row fades in, shows it, and fades out.
    void earnStar();
    void updateStarHud();

private:
    PianoScreen& screen_;
};

} // namespace keyrush
