#pragma once

#include "game/music/Song.hpp"
#include "game/music/TrackController.hpp"

#include <functional>
#include <vector>

namespace keyrush {

// The tick clock of one pass over a song: whoever owns it calls onTick once per
// tick; each note is reported at the tick it starts, and the end once every track
// has finished (again at every later call).
class SongController {
public:
    using NoteCallback = std::function<void(int trackIndex, const Note& note)>;
    using EndCallback = std::function<void()>;

    // The song's tracks must be built; the controller keeps them alive, so it may
    // outlive a rebuild of the song's tracks.
    explicit SongController(const Song& songToPlay);

    void setCallbacks(NoteCallback onNote = nullptr, EndCallback onEnd = nullptr);
    // The end callback may replace (destroy) this controller; the note callback must not.
    void onTick();
    void onNoteDidPlay(int trackIndex, const Note& note) const;

    std::vector<TrackController> trackControllers;

private:
    NoteCallback noteCallback_;
    EndCallback endCallback_;
};

} // namespace keyrush
