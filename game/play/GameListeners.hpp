#pragma once

#include <memory>

namespace platform {
class DisplayObject;
}

namespace keyrush {

class PianoScreen;

// The game screen's subscriptions: the stage's touches (and on the desktop the mouse and its
// clicks) through the event manager, and the frame task while the game runs. All of them are
// owned by the screen, so they end with it.
class GameListeners {
public:
    // Every stage-wide listener the game needs (the ones of an earlier screen are dropped).
    static void listen(const std::shared_ptr<PianoScreen>& screen, bool desktop);
    // The start tile's tap is no longer listened for.
    static void stopListeningForStart(const std::shared_ptr<PianoScreen>& screen);
    // Runs the game's frame task, or stops it.
    static void runFrames(const std::shared_ptr<PianoScreen>& screen, bool on);
    // Nothing designer-drawn animates on its own during a game.
    static void stopClips(platform::DisplayObject& object);
};

} // namespace keyrush
