/*
 * Derives the burst's scale, turn and fade from the frame number alone, so a replay carries
 * nothing over from the last run.
 */
#include "game/results/StarSparkle.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::StarSparkle, "keyrush.display.ui.gameover::StarSparkle")

namespace keyrush {

StarSparkle::StarSparkle()
    : Clip(FRAMES) {
    setMouseEnabled(false);
    setMouseChildren(false);
    light_ = std::make_shared<platform::Container>();
    light_->addChild(ResultsArt::centred("keyrush.display.ui.GameOverStarSparkle"));
    addChild(light_);
    onFrame(1);
}

void StarSparkle::playOnce() {
    // The last frame hides the clip, so a replay has to show it again.
    setVisible(true);
    gotoAndStop(1);
    onFrame(1);
    play();
}

void StarSparkle::onFrame(int frame) {
    // Frame 1 gives t = 0, scale 0.5; frame 24 gives t = 1, scale 1.4, alpha 0.
    const double t = static_cast<double>(frame - 1) / (FRAMES - 1);
    light_->setScale(0.5 + 0.9 * t);
    light_->setRotation(40.0 * t);
    // Bright at once, gone by the end.
    setAlpha(t < 0.25 ? 1.0 : 1.0 - (t - 0.25) / 0.75);
    if (frame == FRAMES) {
        stop();
        setVisible(false);
    }
}

} // namespace keyrush
