/*
 * Stacks a one-shot sparkle under two star pictures, each tied to one look of a two-look clip.
 */
#include "game/results/ResultStar.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::ResultStar, "keyrush.display.ui.gameover::ResultStar")

namespace keyrush {

ResultStar::ResultStar()
    : Clip(2) {
    setMouseChildren(false);
    bright = std::make_shared<StarSparkle>();
    bright->setName("bright");
    // A plain child, not a look part, and added first so the burst lies behind the star.
    addChild(bright);
    addLookPart(ResultsArt::centred("keyrush.display.ui.GameOverStarOff"), {LOOK_UNLIT});
    addLookPart(ResultsArt::centred("keyrush.display.ui.GameOverStarOn"), {LOOK_LIT});
    gotoAndStop(LOOK_UNLIT);
}

} // namespace keyrush
