#pragma once

#include "game/play/TileBottom.hpp"
#include "game/play/TileMiddle.hpp"
#include "game/play/TileTop.hpp"

#include "platform/display/Container.hpp"

#include <memory>
#include <vector>

namespace keyrush {

// The drawing of a tile: a bottom part, the middle parts and a top part, stacked with a
// small overlap so that no seam shows between them.
class TileGenerator : public platform::Container {
public:
    static constexpr double SPACING_FIX = 2.0;

    // half: the half-row height of the game the drawing belongs to.
    explicit TileGenerator(double half);
    // Appends a middle part; the first one switches the ends to their long look.
    void appendMiddle();
    void toggleLongVisibility(bool on);
    // Lays the parts out for a half-row height (again when the game's rows change).
    void layout(double half);
    [[nodiscard]] int middleCount() const { return static_cast<int>(middle.size()); }
    // Record position of part i counted from the bottom (0 = bottom part).
    [[nodiscard]] static double partY(int index, double half);

    std::shared_ptr<TileBottom> bottom;
    std::shared_ptr<TileTop> top;
    std::vector<std::shared_ptr<TileMiddle>> middle;

private:
    double half_;
};

} // namespace keyrush
