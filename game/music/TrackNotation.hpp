#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keyrush {

// The one reader of the track notation: it cuts a text into commands and carries them out
// (octave, base length, each note's length and octave) exactly as a track does, keeping where
// every command stands in the text as written. Tracks build their notes from it and the
// configuration checker judges the same commands, so the checker and the game never disagree.
class TrackNotation {
public:
    enum class Kind {
        Ignored,    // characters before the first command
        Note,       // a note or a rest
        Length,     // l: a new base length
        Octave,     // o: a new octave
        OctaveUp,   // >
        OctaveDown, // <
    };

    // One command. Its strings are reused from one command to the next, so reading a long
    // text allocates only while a command is longer than all before it.
    struct Command {
        Kind kind = Kind::Ignored;
        std::size_t position = 0; // of the first character, in the text as written
        std::string text;         // the command without spaces; text[0] is the command character
        // Note: pitch as written (letter, then every '+' and '-'), the length code it takes
        // (its own, or the base length where it has none) and its octave with the song's shift.
        std::string pitch;
        std::string length;
        int octave = 0;
        // Octave: text[1, numberEnd) is the sign and digits read.
        std::size_t numberEnd = 1;
        // The octave (read, stepped or shifted) went beyond Track::OCTAVE_LIMIT and was held there.
        bool clamped = false;
    };

    // Reads text with a track's starting state; octaveShift is the song's.
    TrackNotation(std::string_view text, int octaveShift, int octave = 4, std::string baseLength = {});

    // The next command into `command`, carried out; false at the end of the text.
    bool next(Command& command);

    // The state after the commands read so far.
    [[nodiscard]] int octave() const { return octave_; }
    [[nodiscard]] const std::string& baseLength() const { return baseLength_; }

    // Where text[offset] of the command read last stands in the text as written.
    [[nodiscard]] std::size_t positionOf(const Command& command, std::size_t offset) const;

private:
    void carryOut(Command& command);

    std::string_view text_;
    std::size_t at_ = 0;
    int octaveShift_ = 0;
    int octave_ = 4;
    std::string baseLength_;
};

} // namespace keyrush
