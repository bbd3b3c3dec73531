#pragma once

#include "game/music/Track.hpp"

#include <memory>

namespace keyrush {

// The cursor of one track in the tick clock: the next note to start and the ticks
// left of the one sounding.
class TrackController {
public:
    explicit TrackController(std::shared_ptr<const Track> trackToWalk);

    // The note at currentNote, or null when the track is past its last note.
    [[nodiscard]] const Note* getCurrentNote() const;
    void nextNote();
    [[nodiscard]] bool isFinished() const;

    std::shared_ptr<const Track> track;
    int currentNote = 0;
    int remainingTicks = 0;
};

} // namespace keyrush
