/*
 * Connects a PianoScreen to the stage's input events and to the frame updater, and stops animated
 * clips in a display tree. listen sets up the input for a game, stopListeningForStart later takes
 * away just the start handler, and runFrames switches the frame update on or off. Listeners and
 * the frame task are registered with the screen as their owner.
 */
#include "game/play/GameListeners.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/Updater.hpp"
#include "game/play/PianoScreen.hpp"

#include "platform/display/Clip.hpp"
#include "platform/display/Stage.hpp"

namespace keyrush {

void GameListeners::listen(const std::shared_ptr<PianoScreen>& self, bool desktop) {
    auto& events = halcyon::EventManager::getInstance();
    // This clears the whole shared manager, not just this screen's listeners, so anything else
    // registered there has to be added again afterwards. It also means a second call does not
    // register the handlers twice, and it happens even when there is no stage.
    events.removeAllEventListeners();
    const auto& stage = halcyon::Core::getInstance().stage();
    if (!stage) {
        return;
    }
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(self));
    events.addEventListener(stage, platform::Event::TOUCH_BEGIN,
                            halcyon::EventCallback::bind(self, &PianoScreen::onStartClick), owner);
    events.addEventListener(stage, platform::Event::TOUCH_BEGIN,
                            halcyon::EventCallback::bind(self, &PianoScreen::onTouchBegin), owner);
    events.addEventListener(stage, platform::Event::TOUCH_END,
                            halcyon::EventCallback::bind(self, &PianoScreen::onTouchEnd), owner);
    if (desktop) {
        events.addEventListener(stage, platform::Event::MOUSE_DOWN,
                                halcyon::EventCallback::bind(self, &PianoScreen::onTouchBegin), owner);
        events.addEventListener(stage, platform::Event::MOUSE_UP,
                                halcyon::EventCallback::bind(self, &PianoScreen::onTouchEnd), owner);
        events.addEventListener(stage, platform::Event::CLICK,
                                halcyon::EventCallback::bind(self, &PianoScreen::onStartClick), owner);
    }
}

void GameListeners::stopListeningForStart(const std::shared_ptr<PianoScreen>& self) {
    auto& events = halcyon::EventManager::getInstance();
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        // The callback is bound afresh, so it has to name the same object and method as in listen
        // to match. The touch handlers for the tiles stay registered.
        events.removeEventListener(stage, platform::Event::TOUCH_BEGIN,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
        events.removeEventListener(stage, platform::Event::CLICK,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
    }
}

void GameListeners::runFrames(const std::shared_ptr<PianoScreen>& self, bool on) {
    // The same task and owner are built for both directions, so that removing finds what adding
    // registered.
    auto task = halcyon::TaskFunc::bind(self, &PianoScreen::update);
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(self));
    if (on) {
        halcyon::Updater::getInstance().addTask(task, owner);
    } else {
        halcyon::Updater::getInstance().removeTask(task, owner);
    }
}

void GameListeners::stopClips(platform::DisplayObject& object) {
    if (auto* clip = dynamic_cast<platform::Clip*>(&object)) {
        clip->stop();
    }
    // Checked for clips as well, since a clip may have children of its own that need stopping.
    if (auto* c = object.asContainer()) {
        for (const auto& child : c->children()) {
            stopClips(*child);
        }
    }
}

} // namespace keyrush
