#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush::midi {

// Why a file cannot be read; the message names the place in the file.
class MidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One sounding note: from its note-on to its note-off, in the file's ticks.
struct MidiNote {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int pitch = 0;
    int velocity = 0;
    int channel = 0;
};

struct TempoChange {
    std::int64_t tick = 0;
    int microsecondsPerQuarter = 500000;
};

struct TimeSignature {
    std::int64_t tick = 0;
    int numerator = 4;
    int denominator = 4;
};

struct MidiTrack {
    std::string name;
    std::vector<MidiNote> notes; // by start, then pitch
    std::int64_t endTick = 0;
};

// What the reader noticed and mended on the way, for the importer's report.
struct ReadNotes {
    int restruckNotes = 0; // a note-on for a pitch still sounding ended the earlier note there
    int unendedNotes = 0;  // notes still sounding at their track's end were ended there
    int strayNoteOffs = 0; // note-offs for a pitch that was not sounding
};

// A Standard MIDI File of format 0 or 1 with a metrical time division, reduced to what a
// song needs: every track's notes, the tempo and time-signature changes (from every track,
// by tick) and the track names.
struct MidiFile {
    int format = 0;
    int ticksPerQuarter = 480;
    std::vector<MidiTrack> tracks;
    std::vector<TempoChange> tempos;
    std::vector<TimeSignature> timeSignatures;
    ReadNotes readNotes;

    // Throws MidiError for anything that is not a whole, readable file.
    [[nodiscard]] static MidiFile parse(std::string_view bytes);
};

} // namespace keyrush::midi
