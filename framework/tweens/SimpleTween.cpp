/*
 * Animates a value by counting frames: the constructor registers a paused frame task, start()
 * resumes it, and onFrame() adds a fixed step until the time is used up, writing values through
 * the two virtual hooks that ScaleTo fills in. The target is held weakly, so if it goes the tween
 * just counts to its end.
 */
#include "framework/tweens/SimpleTween.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::SimpleTween, "halcyon.tweens::SimpleTween")
HALCYON_REGISTER_CLASS(halcyon::ScaleTo, "halcyon.tweens::ScaleTo")

namespace halcyon {

SimpleTween::SimpleTween(std::weak_ptr<platform::DisplayObject> target_, double time_, double initialValue_,
                         double targetValue_, double delay_)
    : target(std::move(target_))
    , time(time_)
    , initialValue(initialValue_)
    , targetValue(targetValue_)
    , delta(targetValue_ - initialValue_)
    , delay(delay_)
    , FRAME_RATE(1.0 / Core::getInstance().fps) {
    auto& updater = Updater::getInstance();
    task = updater.addTask(TaskFunc::guarded(alive_, [this](const FrameEvent&) { onFrame(); }),
                           NavigationController::getInstance().currentScreenRef());
    updater.pauseTask(task);
}

SimpleTween::~SimpleTween() {
    // A paused record can go at once; a scheduled one stays (inert, its guard has gone)
    // until its screen's tasks are cleared, so a pass in progress keeps its place.
    if (Updater::exists()) {
        Updater::getInstance().discardPaused(task);
    }
}

void SimpleTween::start() {
    stop();
    Updater::getInstance().resumeTask(task);
    // The delay is counted as negative time: with 0.1 s at 60 fps, nothing is written for about 6
    // frames, until the sum reaches 0.
    accumulated = -delay;
    isRunning = true;
}

// Leaves the value where it is; a later start() begins anew rather than going on.
void SimpleTween::stop() {
    isRunning = false;
    Updater::getInstance().pauseTask(task);
}

void SimpleTween::onFrame() {
    if (!isRunning) {
        return;
    }
    accumulated += FRAME_RATE;
    if (accumulated >= 0) {
        _modifyProps();
    }
    // The last step can land past the end, so the exact target value is written after it.
    if (accumulated >= time) {
        _setFinalProps();
        stop();
    }
}

void ScaleTo::_modifyProps() {
    if (auto t = target.lock()) {
        // From 1.0 to 0.9 over 0.15 s, an accumulated 0.05 gives 1.0 - 0.1 * 0.05 / 0.15, about
        // 0.967.
        const double scale = initialValue + delta * accumulated / time;
        t->setScaleX(scale);
        t->setScaleY(scale);
    }
}

void ScaleTo::_setFinalProps() {
    if (auto t = target.lock()) {
        t->setScaleX(targetValue);
        t->setScaleY(targetValue);
    }
}

} // namespace halcyon
