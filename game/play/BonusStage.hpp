#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace keyrush {

class BonusTile;
class PianoScreen;

// The coin tiles between two passes: five at a time fall from the visible top, twelve in all;
// the stage is over when the last one has left the board. Coin tiles that left are kept
// hidden for the next stage.
class BonusStage {
public:
    explicit BonusStage(PianoScreen& screen)
        : screen_(screen) {}

    // The first five, hidden, ready before the game starts.
    void prepare(double tileHeight);
    // Sets the five out above the visible top.
    void setOut();
    // Moves the coin tiles; true when none is left (the stage is over).
    [[nodiscard]] bool step(double movement);
    // A coin tile tapped: true when it had not been.
    bool press(const std::shared_ptr<BonusTile>& tile);
    // The tiles at the game's new row height, each moved as `moveY` says.
    void relayout(double tileHeight, const std::function<double(double)>& moveY);

    std::vector<std::shared_ptr<BonusTile>> bonusTiles;
    // Coin tiles that left the screen, hidden, for the next bonus stage.
    std::vector<std::shared_ptr<BonusTile>> spareBonusTiles;
    int amountOfBonusTiles = 0;

private:
    void place(const std::shared_ptr<BonusTile>& tile, double bottomY);
    [[nodiscard]] std::shared_ptr<BonusTile> make(double tileHeight);

    PianoScreen& screen_;
};

} // namespace keyrush
