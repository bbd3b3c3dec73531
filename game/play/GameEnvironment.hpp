#pragma once

#include "framework/DebugSwitches.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace keyrush {

class AudioCache;
class Note;
struct ChosenGame;

// What a game screen needs from the application around it: the chosen game, the frame clock, the random
// draws of the run, the development switches, where the due time of a note lies on the audio
// clock, and where a finished game goes. The application object provides it; a screen made
// without one uses a quiet stand-in.
class GameEnvironment {
public:
    virtual ~GameEnvironment() = default;
    // What the game plays: the value made when the player chose the song (none before).
    [[nodiscard]] virtual std::shared_ptr<const ChosenGame> chosenGame() const = 0;
    [[nodiscard]] virtual double nowMilliseconds() const = 0;
    // Uniform in [0, 1).
    [[nodiscard]] virtual double nextRandom() = 0;
    [[nodiscard]] virtual const halcyon::DebugSwitches::Values& switches() const = 0;
    // When, on the frame clock, a moment `secondsAgo` before the current frame was; the note
    // player turns it into the exact sample. None when there is no clock.
    [[nodiscard]] virtual std::optional<double> dueTimeBefore(double secondsAgo) const = 0;
    // A note of a pressed tile reached the guideline (after it was handed to the sample player):
    // its due time on the frame clock, its half row's tick in the sequence and the player that
    // sounded it (none without samples).
    virtual void onNotePlayed(const Note& note, std::optional<double> dueSeconds, double rowTick,
                              const AudioCache* player) = 0;
    // The start tile was touched: rows of `rowHeight` units move `tileSpeed` units a frame.
    virtual void onGameStarted(double /*tileSpeed*/, double /*rowHeight*/) {}
    // A song tile was pressed (by a touch, a key, a revival touch or auto-play).
    virtual void onTilePressed(int /*lane*/, int /*uniqueId*/, double /*y*/) {}
    // A game failed: "wrongTile" or "missedTile".
    virtual void onFailure(std::string_view /*kind*/) {}
    // A star was earned (the game's count after it).
    virtual void onStarEarned(int /*stars*/) {}
    // The revival dialog was opened.
    virtual void onRevivalOffered() {}
    // A revival video was watched: the game goes on from the failed tile.
    virtual void onRevived(int /*revives*/) {}
    // A coin tile was tapped for `coins`.
    virtual void onBonusCoins(int /*coins*/) {}
    // The game's score, coins or stars changed (they are in the store).
    virtual void onGameValuesChanged() {}
    // A pass and its bonus stage are over: the song starts again faster.
    virtual void onSpeedUp(int /*speedUps*/, double /*tileSpeed*/) {}
    // The game is over (no revival): score, stars and coins are in the store.
    virtual void onGameLost() = 0;
    // A line of debug output.
    virtual void debugLine(const std::string& line) = 0;
};

} // namespace keyrush
