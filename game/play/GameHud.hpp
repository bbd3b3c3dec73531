#pragma once

#include "game/config/Instrument.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halcyon {
class RoundButton;
}

namespace keyrush {

class CoinBox;
class ScoreDisplay;
class SongInfoHud;
class StarHud;
struct TileGeometry;

// What the game shows besides its rows: the board's paper, the score, the stars earned, the
// "faster" label, the pause button, the bonus stage's coin count, the song's card above the
// start row and the red mark of a failure. Everything is placed from the viewport, again
// whenever the window changes shape.
class GameHud {
public:
    // The song's card: its name and instrument (upper case) and the player's record of it.
    struct SongCard {
        std::string song;
        std::string instrument;
        int bestScore = 0;
        int stars = 0;
    };

    // The card of a song on an instrument (none: no instrument shown, no record).
    [[nodiscard]] static SongCard cardOf(const std::string& song,
                                         const std::optional<Instrument>& instrument);

    // The interface sounds of a game, ready before it starts (only with an output to prepare them
    // on: a run without sound has none).
    static void prepareSounds();

    // Adds the paper behind everything, the interface layer on top and the card above the
    // start row of `rows`.
    void build(platform::Container& screen, const TileGeometry& rows, const SongCard& card);
    // The paper for the visible area and the interface at the viewport's places; the card
    // moved as `moveY` says (the rows' move).
    void relayout(platform::Container& screen, const std::function<double(double)>& moveY);
    // The red mark over a failed element whose bottom is at `y`.
    void showFailure(platform::Container& screen, double y, double drawnHeight);
    // Puts one of the screen's children just below the interface layer.
    void moveBelowInterface(platform::Container& screen,
                            const std::shared_ptr<platform::DisplayObject>& object) const;
    // The coin count slides in for a bonus stage and out after it.
    void slideCoinBox(bool in);
    // The "faster" label blinks as a faster pass starts.
    void blinkFasterLabel();
    // Moves the card with the rows; drops it once it left the board.
    void scrollCard(platform::Container& screen, double movement);

    std::shared_ptr<platform::Container> paper;
    std::shared_ptr<platform::Bitmap> background;
    std::shared_ptr<platform::Container> interfaceLayer;
    std::shared_ptr<ScoreDisplay> scoreDisplay;
    std::shared_ptr<StarHud> starHud;
    std::shared_ptr<platform::Container> fasterLabel;
    std::shared_ptr<halcyon::RoundButton> pauseButton;
    std::shared_ptr<CoinBox> coinBox;
    std::shared_ptr<SongInfoHud> songInfoHud;
    std::shared_ptr<platform::Container> wrongHighlight;

private:
    void buildPaper(platform::Container& screen);
    void layOutInterface();
    void extendCard();
};

} // namespace keyrush
