/*
 * Wraps one centred piece of art in a clip that takes no mouse input, neither itself nor through
 * its children.
 */
#include "game/results/DashedLine.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::DashedLine, "keyrush.display.ui.gameover::DashedLine")

namespace keyrush {

DashedLine::DashedLine() {
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverDashedLine"));
}

} // namespace keyrush
