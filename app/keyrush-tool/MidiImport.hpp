#pragma once

#include "app/keyrush-tool/MidiFile.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Turning a MIDI file into a song entry of the catalogue: the melody becomes the main track,
// everything else is spread over accompaniment voices, all on the grid of the song's base length.
namespace keyrush::midi {

// Pitches a tune's melody lives in (G3 to C7); the melody track is the one whose highest
// voice has most notes here.
inline constexpr int MELODY_LOWEST = 55;
inline constexpr int MELODY_HIGHEST = 96;

struct ImportOptions {
    std::string melody = "auto";   // a part's number (from 1) or name, or "auto"
    std::optional<int> baseLength; // 8 or 16; the grid that loses least when not given
    int maxVoices = 4;             // tracks in all, the main track included
    bool quarterTaps = false;      // the file's quarter notes become one-row tiles
    std::string name;              // the song's name; the file's first track name when empty
    std::string artist;
    int albumId = 1;
    int id = 1;
};

// A note of one part, in the file's ticks.
struct PartNote {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int pitch = 0;
    int part = 0;
};

// A note on the grid, in clock ticks (sixteenth notes) from the song's start.
struct GridNote {
    int start = 0;
    int end = 0;
    int pitch = 0;
    int part = 0;
};

struct Quantisation {
    int baseLength = 8;
    std::vector<GridNote> notes; // by start, then pitch from high to low
    int shiftedNotes = 0;        // notes whose onset moved
    int mergedOnsets = 0;        // notes of one part whose distinct onsets fell on one grid point
    int duplicatesDropped = 0;   // a part's notes of one pitch that fell on one grid point
    double largestShift = 0;     // in quarter notes
    double totalShift = 0;       // in quarter notes
};

// Moves every onset and end to the nearest point of the base length's grid, counted from
// `origin` (a tick of the file); a note keeps at least one grid step.
[[nodiscard]] Quantisation quantise(const std::vector<PartNote>& notes, int ticksPerQuarter,
                                    std::int64_t origin, int baseLength);

// Of two grids, the one that merges fewer onsets, then shifts less; the coarser one on a tie.
[[nodiscard]] bool losesLess(const Quantisation& a, const Quantisation& b);

// The song's `tempo` for a file tempo: the desktop clock's tick period equals the file's
// sixteenth note at that base length.
[[nodiscard]] int songTempoFor(int microsecondsPerQuarter, int baseLength);

struct ImportResult {
    nlohmann::ordered_json entry; // {slug: song entry}
    std::vector<std::string> report;
    int baseLength = 8;
    int tempo = 0;
    int melodyPart = 0; // from 1
};

// Throws MidiError when the file holds nothing a song can be made of.
[[nodiscard]] ImportResult importSong(const MidiFile& file, const ImportOptions& options);

} // namespace keyrush::midi
