#pragma once

#include "game/music/Note.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

class Song;

// One voice of a song, parsed from the track notation into notes in text order.
class Track {
public:
    static constexpr std::array<char, 12> MML_COMMANDS{'a', 'b', 'c', 'd', 'e', 'f',
                                                       'g', 'l', 'o', 'r', '>', '<'};
    static constexpr std::array<char, 8> NOTES{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'r'};
    static constexpr std::string_view REST = "r";
    static constexpr std::string_view TYPE_MAIN = "trackTypeMain";
    static constexpr std::string_view TYPE_SECONDARY = "trackTypeSecondary";
    static constexpr std::string_view TYPE_OTHER = "trackTypeOther";
    static constexpr std::string_view TYPE_BACK_VOCAL = "trackTypeBackVocal";

    // Octaves are kept within this range so that the sample arithmetic of absurd
    // texts ("o99999999999", a shift of a billion) cannot overflow.
    static constexpr int OCTAVE_LIMIT = 1000000;

    // Only the song's octave shift is kept: a track that outlives its song's track
    // list (a tile sequence still holds it) never reaches back into the song.
    Track(const Song& song, std::string_view type);
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // Parses the text (through TrackNotation) and appends its notes. Never fails: characters
    // outside the notation end up inside some command and are ignored or make a 0-tick note.
    void initWithRawString(std::string_view text);

    [[nodiscard]] static bool isCommand(char c);
    [[nodiscard]] static bool isNoteStart(char c);

    std::vector<Note> notes;
    std::string trackType;
    int octave = 4;
    std::string baseLength;
    int id = -1;
    int lengthInTicks = 0;

private:
    int octaveShift_ = 0;
};

} // namespace keyrush
