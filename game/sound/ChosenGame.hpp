#pragma once

#include "game/config/Instrument.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace keyrush {

class NativeAudioCache;
class Song;
class TileSequence;

// What one game is played with: the song, its tiles for the instrument, the instrument and the
// note player that holds its samples. Made once when a song is chosen, then handed to the game
// screen, which needs nothing else to know what it plays.
struct ChosenGame {
    std::shared_ptr<Song> song;
    std::shared_ptr<TileSequence> tileSequence;
    std::optional<Instrument> instrument;
    std::shared_ptr<NativeAudioCache> notePlayer;
};

// Makes the chosen game in two steps, so the choice is in place before its samples start to
// load (a song with no playable note is loaded at once).
class ChosenGameLoader {
public:
    // Saves the choice (the instrument only when one is given), builds the song's voices and its
    // tile sequence for the selected instrument (the first one when none is selected); `print`
    // gets the sequence's description when given.
    [[nodiscard]] static std::shared_ptr<ChosenGame>
    choose(const std::shared_ptr<Song>& song, const std::string& instrumentId,
           const std::function<void(const std::string&)>& print);
    // Loads the game's samples into its note player; onLoaded runs when they are ready.
    static void loadSamples(const ChosenGame& game, std::function<void()> onLoaded);
};

} // namespace keyrush
