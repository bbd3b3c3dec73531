/*
 * Cuts a notation text into commands and applies each to a running octave and base length. A call
 * to next collects one command without its spaces, then carryOut interprets it and updates the
 * state that later notes depend on. The reader only views the text, which must outlive it.
 */
#include "game/music/TrackNotation.hpp"

#include "game/music/Track.hpp"

#include <algorithm>

namespace keyrush {

namespace {

// The value held within the limit; `clamped` is set when it was not already.
int withinLimit(long long value, bool& clamped) {
    const long long held = std::clamp<long long>(value, -Track::OCTAVE_LIMIT, Track::OCTAVE_LIMIT);
    clamped = clamped || held != value;
    return static_cast<int>(held);
}

} // namespace

TrackNotation::TrackNotation(std::string_view text, int octaveShift, int octave, std::string baseLength)
    : text_(text)
    , octaveShift_(octaveShift)
    , octave_(octave)
    , baseLength_(std::move(baseLength)) {}

bool TrackNotation::next(Command& command) {
    // Spaces are no part of the notation: they are skipped wherever they stand.
    while (at_ < text_.size() && text_[at_] == ' ') {
        ++at_;
    }
    if (at_ >= text_.size()) {
        return false;
    }
    // Kept as an index into the unstripped text, which positionOf counts from.
    command.position = at_;
    command.text.clear();
    command.text.push_back(text_[at_]);
    // A command runs up to the next command character; what stands before the first one is
    // a command of its own, which is ignored.
    for (++at_; at_ < text_.size() && !Track::isCommand(text_[at_]); ++at_) {
        if (text_[at_] != ' ') {
            command.text.push_back(text_[at_]);
        }
    }
    carryOut(command);
    return true;
}

void TrackNotation::carryOut(Command& command) {
    const char first = command.text.front();
    // The caller reuses the command, so results of the previous one are reset here.
    command.clamped = false;
    command.numberEnd = 1;
    if (Track::isNoteStart(first)) {
        command.kind = Kind::Note;
        command.pitch.assign(1, first);
        command.length.clear();
        for (std::size_t i = 1; i < command.text.size(); ++i) {
            const char c = command.text[i];
            if (c == '+' || c == '-') {
                command.pitch.push_back(c);
            } else if (c == '.') {
                // A dot without a number extends the base length: with base 8, "c." gets "8." and
                // "c4." gets "4.".
                if (command.length.empty()) {
                    command.length = baseLength_;
                }
                command.length.push_back('.');
            } else {
                command.length.push_back(c);
            }
        }
        if (command.length.empty()) {
            command.length = baseLength_;
        }
        // The shift goes into the note's octave only; octave_ stays unshifted, so the shift does
        // not add up from note to note.
        command.octave = withinLimit(static_cast<long long>(octave_) + octaveShift_, command.clamped);
    } else if (first == 'l') {
        command.kind = Kind::Length;
        // Takes all after the letter: "l8" gives "8", and a bare "l" empties the base length.
        baseLength_.assign(command.text, 1);
    } else if (first == 'o') {
        // An optional sign and decimal digits; 0 when there are no digits.
        command.kind = Kind::Octave;
        std::size_t i = 1;
        bool negative = false;
        if (i < command.text.size() && (command.text[i] == '+' || command.text[i] == '-')) {
            negative = command.text[i] == '-';
            ++i;
        }
        long long value = 0;
        for (; i < command.text.size() && command.text[i] >= '0' && command.text[i] <= '9'; ++i) {
            // Stopping at one above the limit prevents overflow however many digits follow, yet
            // still lets withinLimit see the excess: "o99999999999" ends as 1000001, is held at
            // 1000000 and sets clamped.
            value = std::min<long long>(value * 10 + (command.text[i] - '0'), Track::OCTAVE_LIMIT + 1LL);
        }
        command.numberEnd = i;
        octave_ = withinLimit(negative ? -value : value, command.clamped);
    } else if (first == '>' || first == '<') {
        command.kind = first == '>' ? Kind::OctaveUp : Kind::OctaveDown;
        octave_ = withinLimit(static_cast<long long>(octave_) + (first == '>' ? 1 : -1), command.clamped);
    } else {
        command.kind = Kind::Ignored;
    }
    if (command.kind != Kind::Note) {
        command.octave = octave_;
    }
}

std::size_t TrackNotation::positionOf(const Command& command, std::size_t offset) const {
    std::size_t at = command.position;
    // Counts only characters that are not spaces: for "c 4 d" read from position 0, offset 1 gives
    // 2. An offset just past the command lands on the next one, or on the text's end.
    for (std::size_t seen = 0; at < text_.size(); ++at) {
        if (text_[at] == ' ') {
            continue;
        }
        if (seen == offset) {
            return at;
        }
        ++seen;
    }
    return at;
}

} // namespace keyrush
