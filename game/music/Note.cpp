/*
 * Holds the rules for a single note: tick length, semitone, and the name of the sample that plays
 * it. The constructor turns flats into sharps, so later lookups by type deal with one spelling per
 * key. getSoundName combines a length part with sampleNumber and keeps the result in mutable
 * members, although it is const.
 */
#include "game/music/Note.hpp"

#include <array>
#include <utility>

namespace keyrush {

namespace {

// Sample numbers below 10 get a leading zero (05); that includes the negative
// numbers of notes below octave 1, which have no sample either way (0-12).
std::string twoDigits(long long n) {
    return n < 10 ? std::string("0") + std::to_string(n) : std::to_string(n);
}

} // namespace

Note::Note(std::string lengthCode, int octaveValue, std::string_view pitch)
    : length(std::move(lengthCode))
    , octave(octaveValue)
    , type(normaliseFlats(pitch)) {}

// Ticks are sixteenths, and a dot adds half: "4" is 4, "4." is 6. There is no "16.", which would
// need 1.5 ticks, so it gives 0.
int Note::lengthCodeToTicks(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, int>, 9> table{{
        {"16", 1},
        {"8", 2},
        {"8.", 3},
        {"4", 4},
        {"4.", 6},
        {"2", 8},
        {"2.", 12},
        {"1", 16},
        {"1.", 24},
    }};
    for (const auto& [name, ticks] : table) {
        if (name == code) {
            return ticks;
        }
    }
    return 0;
}

int Note::pitchToValue(std::string_view pitch) {
    static constexpr std::array<std::string_view, 12> names{"c",  "c+", "d",  "d+", "e",  "f",
                                                            "f+", "g",  "g+", "a",  "a+", "b"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == pitch) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "c-" and "f-" are not in the table and stay as they are; pitchToValue then answers -1 for them.
std::string Note::normaliseFlats(std::string_view pitch) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> flats{{
        {"b-", "a+"},
        {"e-", "d+"},
        {"d-", "c+"},
        {"a-", "g+"},
        {"g-", "f+"},
    }};
    std::string text(pitch);
    for (const auto& [flat, sharp] : flats) {
        if (const auto at = text.find(flat); at != std::string::npos) {
            text.replace(at, flat.size(), sharp);
        }
    }
    return text;
}

int Note::getLengthInTicks() const {
    return lengthCodeToTicks(length);
}

int Note::typeToValue() const {
    return pitchToValue(type);
}

bool Note::isRest() const {
    return type.find('r') != std::string::npos;
}

std::string Note::getSerial() const {
    return std::string("l") + length + "o" + std::to_string(octave) + type;
}

std::string Note::getSerialWithoutLength() const {
    return std::string("o") + std::to_string(octave) + type;
}

long long Note::sampleNumber() const {
    return typeToValue() + (static_cast<long long>(octave) - 1) * 12;
}

// For maxLength 2, a quarter c+ in octave 4 gives m = 4, length part 4 and sample 1 + 3 * 12 = 37,
// so "l4-37". The kept name is checked only against m; changing length, octave or type afterwards
// would still return the old one.
const std::string& Note::getSoundName(int maxLength) const {
    // 2 and 4 share their names: instruments with either maximum use the same files.
    const int m = maxLength == 2 ? 4 : maxLength;
    if (!soundName.empty() && cachedLength == m) {
        return soundName;
    }
    int lengthPart = 0;
    if (length == "16." || length == "16" || length == "8" || length == "8.") {
        lengthPart = 8;
    } else if (length == "4" || length == "4.") {
        lengthPart = m <= 4 ? 4 : m;
    } else {
        lengthPart = m <= 2 ? 2 : m;
    }
    long long n = sampleNumber();
    // c in octave 1 has number 0 and borrows sample 1.
    if (n == 0) {
        n = 1;
    }
    soundName = std::string("l") + std::to_string(lengthPart) + "-" + twoDigits(n);
    cachedLength = m;
    return soundName;
}

std::string Note::getSoundNameWithoutLength() const {
    return std::string("l8-") + twoDigits(sampleNumber());
}

double Note::getAudioLengthMultiplier() const {
    if (length == "16" || length == "8") {
        return 1.0;
    }
    if (length == "8." || length == "4") {
        return 2.0;
    }
    // Reached by "4.", by half and whole notes and by unknown codes.
    return 4.0;
}

std::string Note::dumpInfo() const {
    return std::string("[Note] ") + getSerial();
}

} // namespace keyrush
