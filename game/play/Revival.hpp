#pragma once

#include "platform/display/Event.hpp"
#include "platform/display/Listener.hpp"

#include <memory>
#include <optional>

namespace platform {
class DisplayObject;
}

namespace keyrush {

class PianoScreen;
class Tile;

// A failed game: the failed tile marked and blinking, then the revival offer (a rewarded
// video, at most three times a game, once the sequence's half is passed), and after a
// watched video the wait for the touch on the tile where the game stopped.
class Revival {
public:
    explicit Revival(PianoScreen& screen)
        : screen_(screen) {}

    // A wrong lane tapped (`tile` the next one to press, `lane` where the tap landed).
    void wrongTile(const std::shared_ptr<Tile>& tile, int lane);
    // The next tile left the board unpressed: the rows come back up and it is marked.
    void tileMissed();
    // The red mark on the failed element, its neighbours snapped to it, then the offer.
    void markFailure(const std::shared_ptr<platform::DisplayObject>& element, int lane);
    void offer();
    void accept();
    void videoWatched();
    // Every tile back on its tick from the one where the game stopped: the ones played before
    // it hidden, it and the ones after it to press again.
    void resetToCurrentTile();
    // A touch while waiting for the one that goes on; true when it went on.
    bool touch(double x, double y, int touch);

    bool canRevive = false;
    int revives = 0;
    bool isWaitingForRevivalTouch = false;

private:
    void stopListening();

    PianoScreen& screen_;
    std::optional<platform::Listener> listener_;
};

} // namespace keyrush
