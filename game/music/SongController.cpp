#include "game/music/SongController.hpp"

#include <utility>

namespace keyrush {

SongController::SongController(const Song& songToPlay) {
    trackControllers.reserve(songToPlay.tracks.size());
    for (const auto& track : songToPlay.tracks) {
        trackControllers.emplace_back(track);
    }
}

void SongController::setCallbacks(NoteCallback onNote, EndCallback onEnd) {
    noteCallback_ = std::move(onNote);
    endCallback_ = std::move(onEnd);
}

void SongController::onTick() {
    bool ended = true;
    for (std::size_t index = 0; index < trackControllers.size(); ++index) {
        TrackController& controller = trackControllers[index];
        --controller.remainingTicks;
        if (controller.remainingTicks <= 0) {
            const Note* note = controller.getCurrentNote();
            if (note == nullptr) {
                // Finished tracks do not hold the end back. Keep the counter from running
                // down for ever when the owner keeps calling after the end.
                controller.remainingTicks = 0;
                continue;
            }
            onNoteDidPlay(static_cast<int>(index), *note);
            controller.nextNote();
        }
        ended = false;
    }
    if (ended && endCallback_) {
        // A copy runs, so an owner that replaces this controller from the callback is safe.
        const EndCallback onEnd = endCallback_;
        onEnd();
    }
}

void SongController::onNoteDidPlay(int trackIndex, const Note& note) const {
    if (noteCallback_) {
        noteCallback_(trackIndex, note);
    }
}

} // namespace keyrush
