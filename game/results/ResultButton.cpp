#include "game/results/ResultButton.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::ResultButton, "keyrush.display.ui.gameover::ResultButton")

namespace keyrush {

ResultButton::ResultButton(const std::string& face, const std::string& icon) {
    setMouseChildren(false);
    auto faceArt = ResultsArt::centred(face);
    // The face's shadow falls below it; the icon sits on the face's centre, a little above.
    addChild(faceArt);
    auto iconArt = ResultsArt::centred(icon);
    iconArt->setY(iconArt->y() - 2.0);
    addChild(iconArt);
}

} // namespace keyrush
