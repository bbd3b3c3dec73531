/*
 * Builds small MIDI files in memory with TrackBuilder and midi_writer::file, hands the bytes to
 * MidiFile::parse and checks the tracks, notes, tempos and signatures that come back. Well-formed
 * files run through a table of expected results, while most damaged ones are made by editing a
 * well-formed file at fixed offsets. Those offsets rest on the written layout: a 14-byte header
 * chunk, 8 bytes of track chunk header, then the first event. An edit that adds or removes track
 * bytes also corrects the chunk length, so that the parser gets as far as the error under test.
 */
#include "app/keyrush-tool/MidiFile.hpp"

#include "tests/support/MidiFileWriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush::midi {
namespace {

using midi_writer::TrackBuilder;

// Start and end are absolute ticks from the start of the track, not the deltas stored in the file.
struct Expected {
    std::int64_t start;
    std::int64_t end;
    int pitch;
};

struct ReadCase {
    const char* label;
    std::string bytes;
    std::size_t track; // the track whose notes are checked
    std::vector<Expected> notes;
    // Expected for the whole file, whichever track is checked for notes.
    std::vector<TempoChange> tempos;
};

// Works on its own copy, so one good file can serve many cases and the calls can be nested. The
// offset must lie inside the string, as operator[] doesn't check it.
std::string withByte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

// Notes are given as start, length and pitch, optionally followed by velocity and channel. In the
// restruck case the first note would last until 200, but the second strike at 100 cuts it there;
// the second ends at 150, and the first note's own end at 200 must not produce a third note.
std::vector<ReadCase> readCases() {
    const auto scale = TrackBuilder().note(0, 96, 60).note(96, 96, 62).note(192, 192, 64);
    auto conductor = TrackBuilder().tempo(0, 600000).timeSignature(0, 3, 2).name("conductor");
    const auto melody = TrackBuilder().name("melody").note(0, 48, 72).note(48, 48, 74, 90, 1);
    // The same pitch struck again while it sounds ends the first note there.
    const auto restruck = TrackBuilder().note(0, 200, 60).note(100, 50, 60);
    return {
        {"format 0, note-ons of velocity 0 end notes",
         midi_writer::file(0, 96, {scale}),
         0,
         {{0, 96, 60}, {96, 192, 62}, {192, 384, 64}},
         {}},
        {"format 0 with running status",
         midi_writer::file(0, 96, {scale}, true),
         0,
         {{0, 96, 60}, {96, 192, 62}, {192, 384, 64}},
         {}},
        {"note-offs (0x80)",
         midi_writer::file(0, 96, {TrackBuilder(scale).useNoteOffs(true).note(384, 10, 65)}),
         0,
         {{0, 96, 60}, {96, 192, 62}, {192, 384, 64}, {384, 394, 65}},
         {}},
        {"format 1: tempo and time signature in the first track, notes in the second",
         midi_writer::file(1, 96, {conductor, melody}, true),
         1,
         {{0, 48, 72}, {48, 96, 74}},
         {{0, 600000}}},
        {"a chord: three notes at one tick, by pitch",
         midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 67).note(0, 96, 60).note(0, 96, 64)}),
         0,
         {{0, 96, 60}, {0, 96, 64}, {0, 96, 67}},
         {}},
        {"a tempo change, kept in order",
         midi_writer::file(1, 96, {TrackBuilder(conductor).tempo(192, 400000), scale}),
         1,
         {{0, 96, 60}, {96, 192, 62}, {192, 384, 64}},
         {{0, 600000}, {192, 400000}}},
        {"a pitch struck while sounding",
         midi_writer::file(0, 96, {restruck}),
         0,
         {{0, 100, 60}, {100, 150, 60}},
         {}},
        {"an unknown chunk is skipped",
         [&scale] {
             std::string bytes = midi_writer::file(0, 96, {scale});
             // Offset 14 is the end of the header chunk (4 bytes of id, 4 of length, 6 of data),
             // so the extra chunk sits before the first track. The explicit count of 11 is needed
             // because the text holds zero bytes, at which a plain conversion to std::string would
             // stop.
             bytes.insert(14, std::string("XTRA\0\0\0\3abc", 11));
             return bytes;
         }(),
         0,
         {{0, 96, 60}, {96, 192, 62}, {192, 384, 64}},
         {}},
    };
}

TEST(MidiFileTest, ReadsNotesTemposAndTracks) {
    for (const ReadCase& test : readCases()) {
        SCOPED_TRACE(test.label);
        const MidiFile file = MidiFile::parse(test.bytes);
        ASSERT_GT(file.tracks.size(), test.track);
        const auto& notes = file.tracks[test.track].notes;
        // Sizes are asserted before the loop so that both lists can be indexed together. Comparing
        // by index also pins the order: by start, then by pitch, since the chord is written as 67,
        // 60, 64 and expected as 60, 64, 67.
        ASSERT_EQ(notes.size(), test.notes.size());
        for (std::size_t index = 0; index < notes.size(); ++index) {
            EXPECT_EQ(notes[index].start, test.notes[index].start) << index;
            EXPECT_EQ(notes[index].end, test.notes[index].end) << index;
            EXPECT_EQ(notes[index].pitch, test.notes[index].pitch) << index;
        }
        ASSERT_EQ(file.tempos.size(), test.tempos.size());
        for (std::size_t index = 0; index < file.tempos.size(); ++index) {
            EXPECT_EQ(file.tempos[index].tick, test.tempos[index].tick);
            EXPECT_EQ(file.tempos[index].microsecondsPerQuarter, test.tempos[index].microsecondsPerQuarter);
        }
    }
}

TEST(MidiFileTest, KeepsNamesChannelsAndSignatures) {
    const MidiFile file = MidiFile::parse(
        midi_writer::file(1, 96,
                          {TrackBuilder().tempo(0, 600000).timeSignature(0, 3, 2).name("conductor"),
                           TrackBuilder().name("melody").note(0, 48, 72).note(48, 48, 74, 90, 1)},
                          true));
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.ticksPerQuarter, 96);
    EXPECT_EQ(file.tracks[0].name, "conductor");
    EXPECT_EQ(file.tracks[1].name, "melody");
    // The two melody notes are on different channels although the file uses running status, so the
    // reader has to notice the new status byte between them.
    EXPECT_EQ(file.tracks[1].notes[1].channel, 1);
    EXPECT_EQ(file.tracks[1].notes[1].velocity, 90);
    ASSERT_EQ(file.timeSignatures.size(), 1u);
    EXPECT_EQ(file.timeSignatures[0].numerator, 3);
    // The file stores the denominator as a power of two: the 2 given to timeSignature() means 2^2
    // = 4.
    EXPECT_EQ(file.timeSignatures[0].denominator, 4);
}

TEST(MidiFileTest, CountsWhatItMends) {
    std::string unended = midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)});
    // Drop the final note-off (delta, status, pitch, velocity = 4 bytes before end-of-track).
    unended.erase(unended.size() - 8, 4);
    // Offset 21 is the low byte of the track's big-endian length (bytes 18 to 21). Two note events
    // and the end of track take 12 bytes; without the note-off 8 are left.
    unended[21] = static_cast<char>(unended[21] - 4);
    const MidiFile file = MidiFile::parse(unended);
    ASSERT_EQ(file.tracks[0].notes.size(), 1u);
    EXPECT_EQ(file.readNotes.unendedNotes, 1);
    // The note-off's delta of 96 went with it, so nothing moves the time past tick 0: the note is
    // kept but ends where it starts.
    EXPECT_EQ(file.tracks[0].notes[0].end, 0);

    const MidiFile restruck =
        MidiFile::parse(midi_writer::file(0, 96, {TrackBuilder().note(0, 200, 60).note(100, 50, 60)}));
    EXPECT_EQ(restruck.readNotes.restruckNotes, 1);
}

TEST(MidiFileTest, RejectsDamagedFilesWithAClearMessage) {
    const std::string good =
        midi_writer::file(1, 96, {TrackBuilder().tempo(0, 500000), TrackBuilder().note(0, 96, 60)});
    // A set top bit in the division marks SMPTE time: 0xE7 is -25 as a signed byte, for 25 frames
    // a second, and the next byte gives the ticks per frame.
    const std::string smpte = withByte(withByte(good, 12, static_cast<char>(0xE7)), 13, 40);
    std::string noEnd = midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)});
    // Cuts the 4-byte end-of-track event. The length is lowered to match, or the file would be
    // refused as truncated instead.
    noEnd.resize(noEnd.size() - 4);
    noEnd[21] = static_cast<char>(noEnd[21] - 4);
    std::string longLength = midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)});
    // Replaces the first delta, one byte at offset 22, with five. A set top bit says that another
    // byte follows, so the fourth 0xFF asks for a fifth, one more than a variable length may have.
    // The track grows by 4, hence the new length below.
    longLength.replace(22, 1, std::string("\xFF\xFF\xFF\xFF\x7F", 5));
    longLength[21] = static_cast<char>(longLength[21] + 4);
    std::string noStatus = midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)});
    noStatus[23] = 0x3C; // a data byte where the first event's status should be
    // The one-byte edits of the good file hit its header: offset 7 is the low byte of the header's
    // length, 9 of the format, 11 of the track count, and 12 and 13 are the ticks per quarter.
    const struct {
        const char* label;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not MIDI at all", "RIFF\x24\0\0\0WAVEfmt ", "not a MIDI file"},
        {"empty", "", "not a MIDI file"},
        {"a truncated track chunk", good.substr(0, good.size() - 3), "the chunk is truncated"},
        {"fewer tracks than announced", withByte(good, 11, 3), "announces 3 tracks but the file holds 2"},
        {"format 2", withByte(good, 9, 2), "format 2"},
        {"SMPTE time", smpte, "SMPTE"},
        {"no ticks per quarter", withByte(withByte(good, 12, 0), 13, 0), "0 ticks per quarter"},
        {"a header too short", withByte(good, 7, 4), "6 are needed"},
        {"no end of track", noEnd, "no end-of-track"},
        {"a variable length over four bytes", longLength, "four bytes"},
        {"a data byte without running status", noStatus, "no running status"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        try {
            (void)MidiFile::parse(test.bytes);
            // Reached just when parse() returned normally. An exception of another type isn't
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const MidiError& error) {
            // Matches a part of the message, so its wording may carry further details such as a
            // position.
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace keyrush::midi
