/*
 * Builds a voice's notes by running its text through TrackNotation and adding up their lengths.
 */
#include "game/music/Track.hpp"

#include "game/music/Song.hpp"
#include "game/music/TrackNotation.hpp"

#include <algorithm>

namespace keyrush {

Track::Track(const Song& song, std::string_view type)
    : trackType(type)
    , octaveShift_(song.octaveShift) {}

bool Track::isCommand(char c) {
    return std::find(MML_COMMANDS.begin(), MML_COMMANDS.end(), c) != MML_COMMANDS.end();
}

bool Track::isNoteStart(char c) {
    return std::find(NOTES.begin(), NOTES.end(), c) != NOTES.end();
}

void Track::initWithRawString(std::string_view text) {
    // The octave and base length go into the reader and come back after the loop, so a second text
    // continues where the first stopped.
    TrackNotation reader(text, octaveShift_, octave, std::move(baseLength));
    TrackNotation::Command command;
    while (reader.next(command)) {
        if (command.kind != TrackNotation::Kind::Note) {
            continue;
        }
        Note& note = notes.emplace_back(command.length, command.octave, command.pitch);
        // Notes point back at their track, so the track must stay at its address.
        note.track = this;
        lengthInTicks += note.getLengthInTicks();
    }
    octave = reader.octave();
    baseLength = reader.baseLength();
}

} // namespace keyrush
