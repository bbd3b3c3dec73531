/*
 * Wraps one centred results picture as a registered display class that ignores the pointer, for
 * itself and its children.
 */
#include "game/display/ui/gameover/DashedLine.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/display/ui/gameover/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::DashedLine, "keyrush.display.ui.gameover::DashedLine")

namespace keyrush {

DashedLine::DashedLine() {
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverDashedLine"));
}

} // namespace keyrush
