#pragma once

#include <string>
#include <string_view>

namespace keyrush {

class Track;

// One note or rest of a track: length code, pitch and octave as parsed, plus the
// sample name that plays it, computed once per maximum sample length.
class Note {
public:
    Note(std::string lengthCode, int octaveValue, std::string_view pitch);

    [[nodiscard]] int getLengthInTicks() const;
    [[nodiscard]] int typeToValue() const;
    [[nodiscard]] bool isRest() const;
    [[nodiscard]] std::string getSerial() const;
    [[nodiscard]] std::string getSerialWithoutLength() const;
    // Sample file stem for an instrument whose longest sample is maxLength. The
    // result is kept on the note: sample caches ask for it for every note of a song.
    [[nodiscard]] const std::string& getSoundName(int maxLength = 2) const;
    [[nodiscard]] std::string getSoundNameWithoutLength() const;
    [[nodiscard]] double getAudioLengthMultiplier() const;
    [[nodiscard]] std::string dumpInfo() const;

    // Tick length of a length code ("8." is 3); 0 for every code the notation lacks.
    [[nodiscard]] static int lengthCodeToTicks(std::string_view code);
    // Semitone of a pitch text ("c+" is 1); -1 for rests and pitches without a key.
    [[nodiscard]] static int pitchToValue(std::string_view pitch);
    // Rewrites the first flat of each kind to its sharp ("b-" becomes "a+").
    [[nodiscard]] static std::string normaliseFlats(std::string_view pitch);

    std::string length;
    int octave = 0;
    std::string type;
    mutable std::string soundName;
    mutable int cachedLength = 0;
    // The owning track; valid while that track lives (it owns its notes).
    const Track* track = nullptr;

private:
    [[nodiscard]] long long sampleNumber() const;
};

} // namespace keyrush
