/*
 * Checks the way from MIDI notes to a song entry, first in its steps and then as a whole. The
 * quantiser tests feed hand-made notes to quantise(), compare two grids with losesLess() and check
 * songTempoFor(). The import tests write a MIDI file in memory, send it through MidiFile::parse
 * and importSong by way of import(), and compare the notation in the entry and one line of the
 * report. The last test expects importSong to refuse files that parse well but hold no usable
 * song.
 */
#include "app/keyrush-tool/MidiImport.hpp"

#include "tests/support/MidiFileWriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush::midi {
namespace {

using midi_writer::TrackBuilder;

// An eighth is 48 of these ticks, a sixteenth 24 and a triplet eighth 32, which fits neither grid.
constexpr int TPQ = 96; // ticks per quarter note of the files written here

// Each span is a start and a length, so {48, 48} becomes a note from 48 to 96. The pitch rises by
// one per note, so notes that land on the same step still differ.
std::vector<PartNote> partNotes(const std::vector<std::pair<std::int64_t, std::int64_t>>& spans,
                                int pitch = 60) {
    std::vector<PartNote> notes;
    for (const auto& [start, length] : spans) {
        notes.push_back(PartNote{start, start + length, pitch++, 0});
    }
    return notes;
}

// On the eighth grid the triplet onsets 0, 32 and 64 go to 0, 48 and 48: two notes move by 16
// ticks, 16 / 96 = 1/6 of a quarter, and two onsets fall together. On the sixteenth grid they go
// to 0, 24 and 72, each move is 8 ticks (1/12) and none meet.
TEST(QuantiserTest, MovesOnsetsToTheGridAndReportsWhatItLost) {
    const struct {
        const char* label;
        std::vector<PartNote> notes;
        int baseLength;
        std::vector<std::pair<int, int>> expected; // start, end in sixteenths
        // Counts moved onsets only: the five-tick note grows to a whole grid step and still counts
        // as not shifted.
        int shifted;
        // Counts onsets that were apart in the file and share a step afterwards; chord notes that
        // began together don't count.
        int merged;
        double largestShift; // quarter notes
    } cases[] = {
        {"eighths on an eighth grid",
         partNotes({{0, 48}, {48, 48}, {96, 96}}),
         8,
         {{0, 2}, {2, 4}, {4, 8}},
         0,
         0,
         0},
        {"a slightly late played note", partNotes({{0, 48}, {53, 43}}), 8, {{0, 2}, {2, 4}}, 1, 0, 5.0 / 96},
        {"a triplet on an eighth grid: shifted, two onsets merged",
         partNotes({{0, 32}, {32, 32}, {64, 32}}),
         8,
         {{0, 2}, {2, 4}, {2, 4}},
         2,
         1,
         1.0 / 6},
        {"a triplet on a sixteenth grid: shifted, none merged",
         partNotes({{0, 32}, {32, 32}, {64, 32}}),
         16,
         {{0, 1}, {1, 3}, {3, 4}},
         2,
         0,
         1.0 / 12},
        {"a very short note keeps one grid step", partNotes({{0, 5}}), 8, {{0, 2}}, 0, 0, 0},
        {"a chord is not a merge",
         {{0, 96, 60, 0}, {0, 96, 64, 0}, {0, 96, 67, 0}},
         8,
         {{0, 4}, {0, 4}, {0, 4}},
         0,
         0,
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const Quantisation result = quantise(test.notes, TPQ, 0, test.baseLength);
        ASSERT_EQ(result.notes.size(), test.expected.size());
        std::vector<std::pair<int, int>> got;
        for (const GridNote& note : result.notes) {
            got.emplace_back(note.start, note.end);
        }
        // The order of the quantised notes isn't under test, so they are sorted by start and then
        // end, the order in which the expected pairs are written.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, test.expected);
        EXPECT_EQ(result.shiftedNotes, test.shifted);
        EXPECT_EQ(result.mergedOnsets, test.merged);
        EXPECT_NEAR(result.largestShift, test.largestShift, 1e-9);
    }
}

// The sixteenth at tick 24 lies halfway between the eighth steps 0 and 48, so whichever way it
// rounds it meets a neighbour's onset. The triplets shift two notes on both grids, but merge an
// onset only on the coarser one.
TEST(QuantiserTest, PicksTheGridThatLosesLeast) {
    const auto eighths = partNotes({{0, 48}, {48, 48}, {96, 96}});
    const auto sixteenths = partNotes({{0, 24}, {24, 24}, {48, 48}});
    const auto triplets = partNotes({{0, 32}, {32, 32}, {64, 32}});
    const struct {
        const char* label;
        std::vector<PartNote> notes;
        int expected;
    } cases[] = {{"eighths: the coarser grid when nothing is lost", eighths, 8},
                 {"sixteenths need the finer grid", sixteenths, 16},
                 {"triplets merge less on the finer grid", triplets, 16}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const Quantisation coarse = quantise(test.notes, TPQ, 0, 8);
        const Quantisation fine = quantise(test.notes, TPQ, 0, 16);
        // The argument order matters: eighths lose nothing on either grid, and on that tie
        // losesLess() has to answer true for the coarse grid given first.
        EXPECT_EQ(losesLess(coarse, fine) ? 8 : 16, test.expected);
    }
}

TEST(QuantiserTest, TempoFollowsTheDesktopTickRule) {
    // 120 quarter notes per minute: a sixteenth lasts 125 ms; 60000 / tempo / 4.6 must be close.
    EXPECT_EQ(songTempoFor(500000, 8), 104);
    // At base length 16 a tick lasts half as long, 62.5 ms: 60000 / 4.6 / 62.5 = 208.7, rounded to
    // 209.
    EXPECT_EQ(songTempoFor(500000, 16), 209);
    EXPECT_EQ(songTempoFor(1000000, 8), 52);
    // A tick of 150 ms gives 86.96, so the result is rounded to the nearest whole number and not
    // cut off.
    EXPECT_EQ(songTempoFor(600000, 8), 87);
}

// The result of one import with the song's own object and the report as a single text, ready for
// the checks.
struct ImportRun {
    ImportResult result;
    nlohmann::ordered_json entry;
    std::string report;
};

// Runs the whole path from bytes to entry. The song is the first member of the result, and its
// value is copied without the key. A MidiError from the parser or the importer passes through to
// the caller.
ImportRun import(const std::string& bytes, ImportOptions options = {}) {
    ImportRun run;
    run.result = importSong(MidiFile::parse(bytes), options);
    run.entry = run.result.entry.begin().value();
    for (const std::string& line : run.result.report) {
        run.report += line + "\n";
    }
    return run;
}

// In the notation, l sets the length of notes written without one, o sets the octave and > goes up
// one; + is a sharp, a dot adds half the length and r is a rest. Pitch 60 is c in octave 4, so 69,
// 71, 72, 74 read "o4 a b > c d". Voices are filled up with rests to the end of the bar: three
// quarters' silence after one quarter note is "r2.".
TEST(MidiImportTest, WritesTheMelodyAndItsAccompanimentInTheNotation) {
    const struct {
        const char* label;
        std::string bytes;
        ImportOptions options;
        const char* main;
        // Null means that the entry must not have the key at all. Otherwise this is the lowest
        // accompaniment voice: under the melody's 72, the chord notes 64 and 55 put 55 here and 64
        // among the others.
        const char* secondary;
        // An empty list still expects the key, holding an empty array.
        std::vector<std::string> others;
        // A piece of the report that must appear. The triplet's 42 ms is 1/12 of a 500 ms quarter
        // note, the length used when the file sets no tempo.
        const char* reported;
    } cases[] = {
        {"a scale in eighths: one length command, octave steps",
         midi_writer::file(0, TPQ,
                           {TrackBuilder()
                                .timeSignature(0, 2, 2)
                                .note(0, 48, 69)
                                .note(48, 48, 71)
                                .note(96, 48, 72)
                                .note(144, 48, 74)}),
         {},
         "l8 o4 a b > c d",
         nullptr,
         {},
         "no note shifted"},
        {"a chord under the melody splits into voices, lowest first",
         midi_writer::file(1, TPQ,
                           {TrackBuilder().tempo(0, 500000), TrackBuilder()
                                                                 .note(0, 192, 72)
                                                                 .note(0, 192, 64)
                                                                 .note(0, 192, 55)
                                                                 .note(192, 192, 74)
                                                                 .note(192, 192, 65)
                                                                 .note(192, 192, 59)}),
         {},
         "o5 c2 d2",
         "o3 g2 b2",
         {"o4 e2 f2"},
         "2 accompaniment tracks"},
        {"a chord beyond --max-voices loses inner notes, keeps the bass",
         midi_writer::file(
             0, TPQ, {TrackBuilder().note(0, 384, 72).note(0, 384, 67).note(0, 384, 64).note(0, 384, 48)}),
         [] {
             ImportOptions o;
             // Melody and bass use up the two voices: 72 and 48 stay, and the inner notes 67 and
             // 64 are the two reported as dropped.
             o.maxVoices = 2;
             return o;
         }(),
         "o5 c1",
         "o3 c1",
         {},
         "dropped 2 chord notes"},
        {"a triplet is reported as shifted",
         midi_writer::file(
             0, TPQ, {TrackBuilder().note(0, 32, 60).note(32, 32, 62).note(64, 32, 64).note(96, 96, 65)}),
         {},
         "l16 o4 c d8 e f4 r2",
         nullptr,
         {},
         "the largest by 0.0833 of a quarter note (42 ms)"},
        {"a tempo change is reported, the first used",
         midi_writer::file(1, TPQ,
                           {TrackBuilder().tempo(0, 1000000).tempo(192, 400000),
                            TrackBuilder().note(0, 192, 67).note(192, 192, 69)}),
         {},
         "o4 g2 a2",
         nullptr,
         {},
         "the tempo changes 1 time later"},
        {"a dotted length uses a dot after its base, long notes become note and rests",
         midi_writer::file(0, TPQ,
                           {TrackBuilder()
                                .note(0, 48, 60)
                                .note(48, 48, 62)
                                .note(96, 72, 64)
                                .note(168, 24, 65)
                                .note(192, 48, 67)
                                .note(240, 48, 69)
                                .note(288, 480, 71)}),
         {},
         "l8 o4 c d e. f16 g a b1 r4",
         nullptr,
         {},
         "wrote 1 notes shorter"},
        {"the named melody track wins over the rule",
         midi_writer::file(
             1, TPQ,
             {TrackBuilder().name("high").note(0, 192, 84).note(192, 192, 86).note(384, 192, 88),
              TrackBuilder().name("tune").note(0, 384, 60).note(384, 192, 62)}),
         [] {
             ImportOptions o;
             // The melody is chosen by track name here, so the higher track turns into the
             // accompaniment instead of being the main track.
             o.melody = "tune";
             return o;
         }(),
         "o4 c1 d2 r2",
         "l2 o6 c d e r",
         {},
         "melody: track 2 \"tune\""},
        {"quarter taps write the file's quarter notes as eighths",
         midi_writer::file(
             0, TPQ,
             {TrackBuilder().timeSignature(0, 4, 2).note(0, 96, 60).note(96, 96, 62).note(192, 192, 64)}),
         [] {
             ImportOptions o;
             // Lengths and tempo are halved together, so the speed stays: a 96-tick quarter
             // becomes c8, and the song tempo is 52 where 120 quarters a minute would otherwise
             // give 104.
             o.quarterTaps = true;
             return o;
         }(),
         "o4 c8 d8 e4",
         nullptr,
         {},
         "song tempo 52 at base length 8 (plays at 119.60)"},
        {"drums are left out, notes below the sample range move up an octave",
         midi_writer::file(0, TPQ, {TrackBuilder().note(0, 96, 36, 80, 9).note(0, 96, 72).note(0, 96, 20)}),
         {},
         "o5 c4 r2.",
         "o1 g+4 r2.",
         {},
         "moved 1 notes by whole octaves"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const ImportRun run = import(test.bytes, test.options);
        EXPECT_EQ(run.entry["mainTrack"], test.main);
        if (test.secondary != nullptr) {
            EXPECT_EQ(run.entry["secondaryTrack"], test.secondary);
        } else {
            // Asking contains() matters here, since operator[] on an object that isn't const would
            // add the missing key.
            EXPECT_FALSE(run.entry.contains("secondaryTrack"));
        }
        EXPECT_EQ(run.entry["otherTracks"], nlohmann::ordered_json(test.others));
        EXPECT_NE(run.report.find(test.reported), std::string::npos) << run.report;
    }
}

TEST(MidiImportTest, FillsTheEntry) {
    ImportOptions options;
    options.name = "Morning Song";
    options.artist = "Traditional";
    options.albumId = 2;
    options.id = 14;
    // Uses 480 ticks per quarter instead of TPQ, so the result can't depend on a fixed resolution.
    // The quarter note of 600000 microseconds gives the tempo 87, and notes that fit an eighth
    // grid give base length 8.
    const ImportRun run = import(
        midi_writer::file(
            1, 480, {TrackBuilder().tempo(0, 600000), TrackBuilder().note(0, 480, 67).note(0, 480, 48)}),
        options);
    // The key is made from the name: words joined, the first in lower case and the next with a
    // capital.
    EXPECT_EQ(run.result.entry.begin().key(), "morningSong");
    EXPECT_EQ(run.entry["name"], "Morning Song");
    EXPECT_EQ(run.entry["artist"], "Traditional");
    EXPECT_EQ(run.entry["id"], 14);
    EXPECT_EQ(run.entry["albumId"], 2);
    EXPECT_EQ(run.entry["tempo"], 87);
    EXPECT_EQ(run.entry["baseLength"], 8);
}

// The file with the absurd tempo has a note of 1000000 quarters at one microsecond each, which is
// one second, so its length in time is ordinary and the tempo is what must be refused. The long
// note spans 86400 quarters at the default tempo.
TEST(MidiImportTest, RefusesFilesWithoutASong) {
    const struct {
        const char* label;
        std::string bytes;
        ImportOptions options;
        const char* message;
    } cases[] = {
        {"no notes",
         midi_writer::file(1, TPQ, {TrackBuilder().tempo(0, 500000), TrackBuilder().name("empty")}),
         {},
         "the file has no notes"},
        {"only drums",
         midi_writer::file(0, TPQ, {TrackBuilder().note(0, 96, 36, 80, 9)}),
         {},
         "only drum notes"},
        {"no melody in range",
         midi_writer::file(0, TPQ, {TrackBuilder().note(0, 96, 30).note(96, 96, 110)}),
         {},
         "no channel has notes in the melody range"},
        {"the named melody track has no notes",
         midi_writer::file(1, TPQ, {TrackBuilder().tempo(0, 500000), TrackBuilder().note(0, 96, 60)}),
         [] {
             ImportOptions o;
             // A number picks the track by position, counting from 1, so this is the track that
             // holds just the tempo.
             o.melody = "1";
             return o;
         }(),
         "track 1 (--melody 1) has no notes"},
        {"no such track", midi_writer::file(1, TPQ, {TrackBuilder().note(0, 96, 60)}),
         [] {
             ImportOptions o;
             // Not a number, so it is looked up as a track name.
             o.melody = "lead";
             return o;
         }(),
         "no track is named lead"},
        {"an absurd tempo: a quarter note in a microsecond",
         midi_writer::file(0, TPQ, {TrackBuilder().tempo(0, 1).note(0, 96LL * 1000000, 60)}),
         {},
         "is absurd"},
        {"an absurd length: a note held for days",
         midi_writer::file(0, TPQ, {TrackBuilder().note(0, 96, 60).note(96, 96LL * 60 * 60 * 24, 62)}),
         {},
         "an absurd length"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        try {
            (void)importSong(MidiFile::parse(test.bytes), test.options);
            ADD_FAILURE() << "no error";
        } catch (const MidiError& error) {
            // The parser throws MidiError as well, so the type alone wouldn't show that the
            // importer refused the song; the message does.
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace keyrush::midi
