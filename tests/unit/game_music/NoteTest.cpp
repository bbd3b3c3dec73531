/*
 * Pins how a Note turns a length code, an octave and a pitch into ticks, a semitone value, a
 * serial and the name of a sound sample. Three tests run tables: a loop builds one Note per row
 * and labels a failure with the row's input. The sample name is worked out on request and kept in
 * the Note with the maximum it was asked for, so some tests ask the same Note again with another
 * maximum.
 */
#include "game/music/Note.hpp"

#include <gtest/gtest.h>

#include <string>

namespace keyrush {
namespace {

struct LengthCase {
    const char* code;
    int ticks;
    double audioMultiplier;
};

TEST(NoteTest, LengthCodesGiveTheirTicksAndAudioMultiplier) {
    // A tick is a sixteenth and a dot adds half, so "4." is 4 + 2 = 6. Codes outside the known
    // set, such as "16.", "4.." or an empty one, give 0 ticks and a multiplier of 4 instead of
    // failing.
    const LengthCase cases[] = {
        {"16", 1, 1}, {"8", 2, 1},   {"8.", 3, 2},  {"4", 4, 2},  {"4.", 6, 4},  {"2", 8, 4}, {"2.", 12, 4},
        {"1", 16, 4}, {"1.", 24, 4}, {"16.", 0, 4}, {"32", 0, 4}, {"4..", 0, 4}, {"", 0, 4},  {"3", 0, 4},
    };
    for (const auto& c : cases) {
        const Note note(c.code, 4, "c");
        EXPECT_EQ(note.getLengthInTicks(), c.ticks) << "code \"" << c.code << "\"";
        EXPECT_EQ(note.getAudioLengthMultiplier(), c.audioMultiplier) << "code \"" << c.code << "\"";
    }
}

struct PitchCase {
    const char* written;
    const char* stored;
    int value;
};

TEST(NoteTest, FlatsBecomeSharpsAndPitchesGetSemitones) {
    // A flat is stored as the sharp below it, so "d-" becomes "c+" with value 1. "c-" and "f-"
    // have no such sharp, stay as written and get -1. In "b--" only the leading "b-" is replaced,
    // which leaves "a+-". Rests also have -1, so the value alone does not identify a rest.
    const PitchCase cases[] = {
        {"c", "c", 0},    {"c+", "c+", 1},  {"d-", "c+", 1},    {"d", "d", 2},    {"e-", "d+", 3},
        {"e", "e", 4},    {"f", "f", 5},    {"g-", "f+", 6},    {"g", "g", 7},    {"a-", "g+", 8},
        {"a", "a", 9},    {"b-", "a+", 10}, {"b", "b", 11},     {"c-", "c-", -1}, {"f-", "f-", -1},
        {"e+", "e+", -1}, {"b+", "b+", -1}, {"c++", "c++", -1}, {"r", "r", -1},   {"b--", "a+-", -1},
    };
    for (const auto& c : cases) {
        const Note note("4", 4, c.written);
        EXPECT_EQ(note.type, c.stored) << c.written;
        EXPECT_EQ(note.typeToValue(), c.value) << c.written;
    }
}

TEST(NoteTest, SerialsNameLengthOctaveAndPitch) {
    const Note sharp("4", 5, "c+");
    EXPECT_EQ(sharp.getSerial(), "l4o5c+");
    EXPECT_EQ(sharp.getSerialWithoutLength(), "o5c+");
    const Note rest("8", 4, "r");
    EXPECT_TRUE(rest.isRest());
    EXPECT_FALSE(sharp.isRest());
    // An empty length code leaves a bare "l" and a negative octave keeps its sign.
    EXPECT_EQ(Note("", -2, "e").getSerial(), "lo-2e");
    EXPECT_EQ(sharp.dumpInfo(), "[Note] l4o5c+");
}

struct SoundCase {
    const char* length;
    int octave;
    const char* pitch;
    const char* max2;
    const char* max4;
    const char* max8;
    const char* max16;
};

TEST(NoteTest, SampleNamesForEveryMaximum) {
    // The sample number is (octave - 1) * 12 plus the semitone: octave 5 "a+" is 48 + 10 = 58.
    // Number 0 is raised to 01, and the unknown pitch "c-" counts as -1, giving 36 - 1 = 35. The
    // maximum only changes the prefix of quarter notes and longer; eighths and shorter stay at l8.
    const SoundCase cases[] = {
        {"4", 4, "c", "l4-36", "l4-36", "l8-36", "l16-36"},
        {"4.", 4, "c", "l4-36", "l4-36", "l8-36", "l16-36"},
        {"2", 4, "c", "l4-36", "l4-36", "l8-36", "l16-36"},
        {"1.", 4, "c", "l4-36", "l4-36", "l8-36", "l16-36"},
        {"8", 4, "c", "l8-36", "l8-36", "l8-36", "l8-36"},
        {"8.", 4, "c", "l8-36", "l8-36", "l8-36", "l8-36"},
        {"16", 4, "c", "l8-36", "l8-36", "l8-36", "l8-36"},
        {"16.", 4, "c", "l8-36", "l8-36", "l8-36", "l8-36"},
        {"", 4, "c", "l4-36", "l4-36", "l8-36", "l16-36"},
        {"8", 1, "c", "l8-01", "l8-01", "l8-01", "l8-01"},
        {"8", 1, "c+", "l8-01", "l8-01", "l8-01", "l8-01"},
        {"8", 1, "d", "l8-02", "l8-02", "l8-02", "l8-02"},
        {"4", 5, "a+", "l4-58", "l4-58", "l8-58", "l16-58"},
        {"8", 4, "c-", "l8-35", "l8-35", "l8-35", "l8-35"},
        {"8", 0, "c", "l8-0-12", "l8-0-12", "l8-0-12", "l8-0-12"},
    };
    for (const auto& c : cases) {
        const Note note(c.length, c.octave, c.pitch);
        const std::string label = std::string(c.length) + "/" + std::to_string(c.octave) + c.pitch;
        EXPECT_EQ(note.getSoundName(2), c.max2) << label;
        EXPECT_EQ(note.getSoundName(4), c.max4) << label;
        EXPECT_EQ(note.getSoundName(8), c.max8) << label;
        EXPECT_EQ(note.getSoundName(16), c.max16) << label;
        // The name kept from the call with 16 must not be returned for 2.
        EXPECT_EQ(note.getSoundName(2), c.max2) << label << " asked again after another maximum";
    }
    EXPECT_EQ(Note("4", 4, "c").getSoundName(), "l4-36") << "the default maximum is 2";
}

TEST(NoteTest, SampleNameIsKeptWithItsMaximum) {
    const Note note("2", 4, "g");
    // The cache starts empty and is filled by a getter called on a const Note.
    EXPECT_TRUE(note.soundName.empty());
    EXPECT_EQ(note.getSoundName(8), "l8-43");
    EXPECT_EQ(note.soundName, "l8-43");
    EXPECT_EQ(note.cachedLength, 8);
    EXPECT_EQ(note.getSoundName(2), "l4-43");
    EXPECT_EQ(note.cachedLength, 4) << "a maximum of 2 is kept as 4";
}

TEST(NoteTest, SampleNameWithoutLengthKeepsSampleZero) {
    // Unlike getSoundName, this form does not raise sample 0 to 01, and it gives the l8 prefix
    // even for a quarter or whole note.
    EXPECT_EQ(Note("8", 1, "c").getSoundNameWithoutLength(), "l8-00");
    EXPECT_EQ(Note("4", 4, "c").getSoundNameWithoutLength(), "l8-36");
    EXPECT_EQ(Note("1", 1, "b").getSoundNameWithoutLength(), "l8-11");
    EXPECT_EQ(Note("8", 0, "c").getSoundNameWithoutLength(), "l8-0-12");
}

} // namespace
} // namespace keyrush
