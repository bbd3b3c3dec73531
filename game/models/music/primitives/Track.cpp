/*
 * Turns a track's notation text into a list of notes. initWithRawString strips blanks, cuts the
 * text into commands and passes each to runCommand, which either adds a note or changes the octave
 * or base length used by the notes after it. The order of commands therefore matters, and the
 * result is kept in the track itself.
 */
#include "game/models/music/primitives/Track.hpp"

#include "game/models/music/primitives/Song.hpp"

#include <algorithm>

namespace keyrush {

namespace {

int clampOctave(long long value) {
    return static_cast<int>(std::clamp<long long>(value, -Track::OCTAVE_LIMIT, Track::OCTAVE_LIMIT));
}

// An optional sign and decimal digits from the start of the text; 0 when there are no digits.
int readOctave(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Capping at every digit keeps a very long number from overflowing; "o" followed by a
        // hundred nines still ends at OCTAVE_LIMIT.
        value = std::min<long long>(value * 10 + (text[at] - '0'), Track::OCTAVE_LIMIT);
    }
    return clampOctave(negative ? -value : value);
}

} // namespace

Track::Track(const Song& song, std::string_view type)
    : trackType(type)
    , octaveShift_(song.octaveShift) {}

bool Track::isCommand(char c) {
    return std::find(MML_COMMANDS.begin(), MML_COMMANDS.end(), c) != MML_COMMANDS.end();
}

bool Track::isNoteStart(char c) {
    return std::find(NOTES.begin(), NOTES.end(), c) != NOTES.end();
}

// Nothing is reset first, so a second call appends to the notes of the first and goes on with its
// octave and base length.
void Track::initWithRawString(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c != ' ') {
            compact.push_back(c);
        }
    }
    std::size_t start = 0;
    while (start < compact.size()) {
        std::size_t end = start + 1;
        while (end < compact.size() && !isCommand(compact[end])) {
            ++end;
        }
        // A leading run of non-command characters is a command of its own and is ignored.
        if (isCommand(compact[start])) {
            runCommand(std::string_view(compact).substr(start, end - start));
        }
        start = end;
    }
}

void Track::runCommand(std::string_view command) {
    const char first = command.front();
    const std::string_view rest = command.substr(1);
    if (isNoteStart(first)) {
        addNote(command);
    } else if (first == 'l') {
        baseLength = std::string(rest);
    } else if (first == 'o') {
        octave = readOctave(rest);
    } else if (first == '>') {
        octave = clampOctave(static_cast<long long>(octave) + 1);
    } else if (first == '<') {
        octave = clampOctave(static_cast<long long>(octave) - 1);
    }
}

void Track::addNote(std::string_view command) {
    std::string pitch(1, command.front());
    std::string length;
    for (const char c : command.substr(1)) {
        if (c == '+' || c == '-') {
            pitch.push_back(c);
        } else if (c == '.') {
            // A dot without digits takes over the base length, so "l4c." stores "4.".
            if (length.empty()) {
                length = baseLength;
            }
            length.push_back('.');
        } else {
            length.push_back(c);
        }
    }
    if (length.empty()) {
        length = baseLength;
    }
    // The stored octave already includes the song's shift. A note with an unknown length is still
    // added but counts 0 ticks.
    Note& note = notes.emplace_back(std::move(length),
                                    clampOctave(static_cast<long long>(octave) + octaveShift_), pitch);
    // The note points back at this track, so the track must keep its address while its notes are
    // in use.
    note.track = this;
    lengthInTicks += note.getLengthInTicks();
}

} // namespace keyrush
