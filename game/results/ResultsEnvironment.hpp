#pragma once

#include <string>

namespace keyrush {

// What one game came to, once the results screen has booked it.
struct GameBooking {
    int score = 0;
    int stars = 0;
    int coins = 0;
    bool newBest = false;
    int bestScore = 0; // the song's best after the game
    int songStars = 0; // the song's stars after the game
    int playerCoins = 0;
    int playerNotes = 0;
    int totalStars = 0;
    int totalGamesPlayed = 0;
    std::string unlockedSong; // empty when the game unlocked none
};

// Where the results screen leads, provided by the application object; a screen made without
// one uses a quiet stand-in.
class ResultsEnvironment {
public:
    virtual ~ResultsEnvironment() = default;
    // Reopens the game screen with the selected song, its tiles and samples.
    virtual void onGameOpen() = 0;
    // Leaves the results for the home screen.
    virtual void openHomeScreen() = 0;
    // The game has been booked into the saved progress.
    virtual void onGameBooked(const GameBooking& /*booking*/) {}
};

} // namespace keyrush
