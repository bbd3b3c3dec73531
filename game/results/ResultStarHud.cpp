/*
 * Builds the row of stars, holding each as a child and in an array for lookup by index.
 */
#include "game/results/ResultStarHud.hpp"

#include "framework/utils/ClassRegistry.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::ResultStarHud, "keyrush.display.ui.gameover::ResultStarHud")

namespace keyrush {

ResultStarHud::ResultStarHud() {
    setMouseEnabled(false);
    setMouseChildren(false);
    for (int i = 0; i < STARS; ++i) {
        auto star = std::make_shared<ResultStar>();
        star->setName("star" + std::to_string(i));
        // Measured from the middle star: x is -208, -104, 0, 104, 208.
        star->setX((i - (STARS - 1) / 2.0) * SPACING);
        addChild(star);
        stars_[static_cast<std::size_t>(i)] = star;
    }
}

} // namespace keyrush
