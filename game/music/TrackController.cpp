/*
 * Steps through one track's notes for the tick clock, sharing ownership of the track.
 */
#include "game/music/TrackController.hpp"

#include <utility>

namespace keyrush {

TrackController::TrackController(std::shared_ptr<const Track> trackToWalk)
    : track(std::move(trackToWalk)) {}

const Note* TrackController::getCurrentNote() const {
    if (currentNote < 0 || static_cast<std::size_t>(currentNote) >= track->notes.size()) {
        return nullptr;
    }
    return &track->notes[static_cast<std::size_t>(currentNote)];
}

void TrackController::nextNote() {
    // Loads the ticks of the note now starting, then moves on, so currentNote is already the
    // following one while this one sounds.
    if (const Note* note = getCurrentNote()) {
        remainingTicks = note->getLengthInTicks();
    }
    ++currentNote;
}

bool TrackController::isFinished() const {
    return static_cast<std::size_t>(currentNote) >= track->notes.size();
}

} // namespace keyrush
