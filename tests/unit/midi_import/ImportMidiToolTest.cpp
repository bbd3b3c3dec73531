// Imports MIDI files with the built tool, puts the printed entry into a catalogue and checks
// that the song's clock plays the file's notes: the same pitches, each onset within one grid
// step of the file's. The files come from this test, from abc2midi and from LilyPond.
#include "app/keyrush-tool/MidiFile.hpp"
#include "game/music/Note.hpp"

#include "tests/support/MidiFileWriter.hpp"
#include "tests/support/ProgramRun.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using midi_writer::TrackBuilder;
namespace fs = std::filesystem;

// One note onset, in the form both sides of the comparison are brought to: milliseconds from the
// start of the music and a MIDI pitch number.
struct Heard {
    double ms = 0;
    int pitch = 0;
};

// Binary mode keeps MIDI bytes unchanged. A file that cannot be opened gives an empty string and
// no error of its own.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

fs::path scratch(const std::string& name) {
    return program_run::scratch("keyrush-import-midi", name);
}

// Each test leaves nothing behind in the temporary folder.
class ImportMidiToolTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Repeats the prefix that scratch() passes on, so the two have to be changed together.
        fs::remove_all(fs::temp_directory_path() / ("keyrush-import-midi-" + std::to_string(::getpid())));
    }
};

struct Imported {
    int exitCode = -1;
    Json entry; // {slug: entry}
    std::string report;
};

// Runs import-midi through the shell and separates its two outputs: standard error goes to a file
// and becomes the report, so that only standard output is parsed as JSON. Paths and options go
// into the command unquoted, so an option value with spaces needs its own quotes, as in --name
// 'Mary Chords'.
Imported importFile(const fs::path& midi, const std::string& options = "") {
    const fs::path errors = scratch(midi.filename().string() + ".err");
    const auto run = program_run::run(std::string("{ ") + KEYRUSH_TOOL_PATH + " import-midi " +
                                      midi.string() + " " + options + " 2>" + errors.string() + "; }");
    Imported imported;
    imported.exitCode = run.exitCode;
    imported.report = readText(errors);
    // With exceptions turned off, text that is not JSON gives a discarded value instead of a
    // throw, which the bad-input test checks for.
    imported.entry = Json::parse(run.output, nullptr, false);
    return imported;
}

// The test catalogue with the imported song added; check-config must accept it as printed.
fs::path catalogueWith(const Json& imported, const std::string& name) {
    Json document =
        Json::parse(readText(fs::path(KEYRUSH_SOURCE_DIR) / "tests/unit/game_music/fixtures/small.json"));
    for (const auto& [slug, entry] : imported.items()) {
        // Assigning by slug adds the song, or replaces a fixture song that has the same slug.
        document["songs"][slug] = entry;
    }
    const fs::path path = scratch(name + ".json");
    writeText(path, document.dump(2));
    return path;
}

// Every note the song's clock starts, at its time on the desktop clock.
std::vector<Heard> clockNotes(const fs::path& catalogue, const Json& entry) {
    // The song is looked up by name, in single quotes so that spaces survive the shell; a name
    // with an apostrophe would end the quoting early.
    const auto run =
        program_run::run(std::string(KEYRUSH_TOOL_PATH) + " clock --config " + catalogue.string() +
                         " --song '" + entry["name"].get<std::string>() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Json ticks = Json::parse(run.output, nullptr, false);
    // Milliseconds per quarter divided by ticks per quarter. A tempo of 120 with base length 8
    // gives 500 / 4.6, about 108.7 ms a tick; base length 16 halves the divisor and doubles the
    // result.
    const double msPerTick =
        60000.0 / entry["tempo"].get<double>() / (4.6 * 8.0 / entry["baseLength"].get<double>());
    std::vector<Heard> heard;
    for (const Json& tick : ticks) {
        for (const Json& note : tick["notes"]) {
            const std::string serial = note["serial"];
            // The serial is read from its 'o' onwards: an octave number, then the type. A part
            // ending in "o4c" gives octave 4 and type "c". The 'o' must be present for the
            // positions to make sense.
            const auto octaveAt = serial.find('o');
            std::size_t typeAt = octaveAt + 1;
            // The minus sign is accepted so that an octave below zero can be read as well.
            while (typeAt < serial.size() &&
                   (std::isdigit(static_cast<unsigned char>(serial[typeAt])) != 0 || serial[typeAt] == '-')) {
                ++typeAt;
            }
            const std::string type = serial.substr(typeAt);
            // A type containing an 'r' is left out of the result, since it has no pitch to
            // compare.
            if (type.find('r') != std::string::npos) {
                continue;
            }
            const int octave = std::stoi(serial.substr(octaveAt + 1, typeAt - octaveAt - 1));
            // Ticks count from 1, so the first one falls at 0 ms. MIDI puts octave 4 at 60, hence
            // (4 + 1) * 12 plus the value of the type.
            heard.push_back({(tick["tick"].get<double>() - 1) * msPerTick,
                             (octave + 1) * 12 + keyrush::Note::pitchToValue(type)});
        }
    }
    return heard;
}

// The file's note-ons in milliseconds from its first one, through its tempo map.
std::vector<Heard> fileNotes(const fs::path& midi) {
    const auto file = keyrush::midi::MidiFile::parse(readText(midi));
    // Adds up the time tempo by tempo, so the tempo changes must be in tick order. With 480 ticks
    // per quarter, a start at 500000 and a change to 250000 at tick 480, tick 960 lies at 500 +
    // 250 = 750 ms.
    const auto msAt = [&file](std::int64_t tick) {
        double ms = 0;
        std::int64_t at = 0;
        // The MIDI default of 120 quarters a minute, in force until the first tempo event.
        int micros = 500000;
        for (const auto& change : file.tempos) {
            if (change.tick >= tick) {
                break;
            }
            ms += static_cast<double>(change.tick - at) / file.ticksPerQuarter * micros / 1000.0;
            at = change.tick;
            micros = change.microsecondsPerQuarter;
        }
        return ms + static_cast<double>(tick - at) / file.ticksPerQuarter * micros / 1000.0;
    };
    std::vector<Heard> heard;
    for (const auto& track : file.tracks) {
        for (const auto& note : track.notes) {
            heard.push_back({msAt(note.start), note.pitch});
        }
    }
    // Notes are collected track by track, so they need sorting before the earliest one can be
    // taken as zero.
    std::sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) { return a.ms < b.ms; });
    // Silence before the first note is taken off, because the song's clock is measured from its
    // own first tick.
    const double first = heard.empty() ? 0 : heard.front().ms;
    for (Heard& note : heard) {
        note.ms -= first;
    }
    return heard;
}

// Imports, checks the entry, plays it and pairs every note of the file with one of the song.
void expectRoundTrip(const fs::path& midi, const std::string& options, int expectedBaseLength,
                     double quarterMs) {
    SCOPED_TRACE(midi.filename().string());
    const Imported imported = importFile(midi, options + " --id 50 --album 2");
    // An ASSERT leaves only this helper and not the calling test, which is why the tests call it
    // as their last step.
    ASSERT_EQ(imported.exitCode, 0) << imported.report;
    ASSERT_TRUE(imported.entry.is_object()) << imported.report;
    const Json& entry = imported.entry.begin().value();
    EXPECT_EQ(entry["baseLength"], expectedBaseLength) << imported.report;

    const fs::path catalogue = catalogueWith(imported.entry, midi.stem().string());
    const auto check =
        program_run::run(std::string(KEYRUSH_TOOL_PATH) + " check-config " + catalogue.string());
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const std::vector<Heard> expected = fileNotes(midi);
    std::vector<Heard> heard = clockNotes(catalogue, entry);
    // Equal counts, together with the one-to-one pairing below, mean that the song has no extra
    // notes either.
    ASSERT_EQ(heard.size(), expected.size()) << imported.report << entry.dump(2);
    // Base length is the number of grid steps in a whole note: a quarter of 500 ms on base 8 gives
    // steps of 250 ms, and one of 400 ms on base 16 gives 100 ms.
    const double gridStepMs = quarterMs * 4.0 / expectedBaseLength;
    // Marks notes already paired, so a repeated pitch in the file cannot be matched twice by one
    // note of the song.
    std::vector<bool> used(heard.size(), false);
    for (const Heard& note : expected) {
        bool found = false;
        for (std::size_t index = 0; index < heard.size() && !found; ++index) {
            if (!used[index] && heard[index].pitch == note.pitch &&
                std::fabs(heard[index].ms - note.ms) <= gridStepMs) {
                used[index] = true;
                found = true;
            }
        }
        EXPECT_TRUE(found) << "pitch " << note.pitch << " at " << note.ms << " ms is not played within "
                           << gridStepMs << " ms\n"
                           << entry.dump(2);
    }
}

TEST_F(ImportMidiToolTest, AMelodyWithChordsPlaysAsInTheFile) {
    // Format 0 with running status: a tune over block chords of the same piano part.
    TrackBuilder piano;
    piano.tempo(0, 500000).timeSignature(0, 4, 2);
    // One entry a beat; -1 leaves the beat without a melody note. Each row of chords lasts four
    // beats.
    const int tune[] = {76, 74, 72, 74, 76, 76, 76, -1, 74, 74, 74, -1, 76, 79, 79, -1};
    const int chords[4][3] = {{48, 55, 64}, {43, 55, 62}, {48, 55, 64}, {43, 59, 62}};
    for (int beat = 0; beat < 16; ++beat) {
        if (tune[beat] > 0) {
            // Sounding for 460 of the 480 ticks ends each note before the next begins, so the
            // repeated 76 stays three separate notes.
            piano.note(beat * 480L, 460, tune[beat]);
        }
        if (beat % 4 == 0) {
            for (const int pitch : chords[beat / 4]) {
                piano.note(beat * 480L, 1900, pitch);
            }
        }
    }
    const fs::path midi = scratch("chords.mid");
    writeText(midi, midi_writer::file(0, 480, {piano}, true));
    // A tempo of 500000 microseconds is a quarter of 500 ms.
    expectRoundTrip(midi, "--name 'Mary Chords'", 8, 500);
}

TEST_F(ImportMidiToolTest, ATwoHandPiecePlaysAsInTheFile) {
    // Format 1, a waltz: the right hand in eighths and quarters, the left hand bass and two chords.
    TrackBuilder conductor;
    conductor.tempo(0, 600000).timeSignature(0, 3, 2).name("Waltz");
    TrackBuilder right;
    TrackBuilder left;
    right.name("right hand").useNoteOffs(true);
    left.name("left hand");
    const int melody[] = {67, 69, 71, 72, 74, 72, 71, 69, 67, 66, 67, 69};
    std::int64_t at = 0;
    for (int index = 0; index < 12; ++index) {
        // At 192 ticks a quarter, 96 is an eighth, which lasts 300 ms at this tempo. That is
        // exactly one step of the base 8 grid.
        const std::int64_t length = index % 3 == 2 ? 192 : 96;
        right.note(at, length - 10, melody[index]);
        at += length;
    }
    for (int bar = 0; bar < 4; ++bar) {
        const std::int64_t start = bar * 288L;
        const int root = bar % 2 == 0 ? 43 : 50;
        // The bass note stands alone, then its two chord notes are struck twice, 96 ticks apart. A
        // root of 43 gives 59 and 62.
        left.note(start, 90, root).note(start + 96, 90, root + 16).note(start + 96, 90, root + 19);
        left.note(start + 192, 90, root + 16).note(start + 192, 90, root + 19);
    }
    const fs::path midi = scratch("waltz.mid");
    writeText(midi, midi_writer::file(1, 192, {conductor, right, left}));
    // Up to three notes start together, one in the right hand and two in the left, and all of them
    // have to survive the import.
    expectRoundTrip(midi, "--max-voices 3", 8, 600);
}

TEST_F(ImportMidiToolTest, AFastRunPlaysAsInTheFile) {
    // Sixteenth-note runs up and down over a held bass: only the sixteenth grid keeps them.
    TrackBuilder run;
    run.tempo(0, 400000).name("Run");
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int index = 0; index < 32; ++index) {
        // Counts 0 to 7 and then 7 back to 0, so the top and bottom notes are struck twice in a
        // row at the turns.
        const int step = index % 16 < 8 ? index % 8 : 7 - index % 8;
        // A sixteenth is 24 of the 96 ticks in a quarter, or 100 ms here. The eighth grid would
        // have steps of 200 ms, too coarse to hold each note.
        run.note(index * 24L, 22, scale[step] + 12);
    }
    // Two bass notes of 384 ticks end to end span the 32 sixteenths, 768 ticks in all.
    run.note(0, 384, 48, 70, 1).note(384, 384, 43, 70, 1);
    const fs::path midi = scratch("run.mid");
    writeText(midi, midi_writer::file(0, 96, {run}, true));
    expectRoundTrip(midi, "", 16, 400);
}

TEST_F(ImportMidiToolTest, AnAbc2midiTunePlaysAsInTheFile) {
    const auto found = program_run::run("command -v abc2midi");
    // A missing program fails the test and does not skip it, so the check cannot drop out
    // unnoticed.
    ASSERT_EQ(found.exitCode, 0) << "abc2midi is missing: ./setup installs it (Debian package abcmidi)";
    const fs::path abc = scratch("tune.abc");
    // In "e>d" the first eighth is lengthened by half and the second cut to a sixteenth, so the
    // tune needs base length 16. Q:1/4=112 makes a quarter about 535.7 ms.
    writeText(abc, "X:1\nT:Scale Tune\nM:3/4\nL:1/8\nQ:1/4=112\nK:D\n"
                   "V:1\nA2 d2 f2 | e>d c2 A2 | B c d e f g | a6 |]\n"
                   "V:2 clef=bass\nD,4 A,,2 | A,,4 E,2 | G,,4 G,2 | D,6 |]\n");
    const fs::path midi = scratch("tune.mid");
    const auto made = program_run::run("abc2midi " + abc.string() + " -o " + midi.string());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    expectRoundTrip(midi, "", 16, 60000.0 / 112);
}

TEST_F(ImportMidiToolTest, ALilyPondScorePlaysAsInTheFile) {
    const auto found = program_run::run("command -v lilypond");
    ASSERT_EQ(found.exitCode, 0) << "lilypond is missing: ./setup installs it (Debian package lilypond)";
    const fs::path ly = scratch("score.ly");
    writeText(ly, "\\version \"2.22.0\"\n"
                  "\\score {\n"
                  "  <<\n"
                  "    \\new Staff { \\tempo 4 = 96 \\time 4/4 \\relative c'' { c4 b8 a g4 e | f8 e d c d2 | "
                  "e4 g c, e | d1 } }\n"
                  "    \\new Staff { \\clef bass \\relative c { c2 g' | f4 a g2 | c,2 e | g1 } }\n"
                  "  >>\n"
                  "  \\midi { }\n"
                  "}\n");
    const auto made =
        program_run::run("cd " + ly.parent_path().string() + " && lilypond -s -o score " + ly.string());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // LilyPond's extension for MIDI output is .midi or .mid depending on the platform, so both are
    // tried.
    fs::path midi = ly.parent_path() / "score.midi";
    if (!fs::exists(midi)) {
        midi = ly.parent_path() / "score.mid";
    }
    ASSERT_TRUE(fs::exists(midi)) << made.output;
    // 96 quarters a minute are 60000 / 96 = 625 ms each, and the shortest notes are eighths, which
    // base length 8 can hold.
    expectRoundTrip(midi, "", 8, 625);
}

TEST_F(ImportMidiToolTest, ATrackNameThatIsNotUtf8StillGivesAnEntry) {
    const fs::path midi = scratch("latin1.mid");
    // The byte FC is a Latin-1 letter but not valid UTF-8, which JSON text requires. The expected
    // name holds EF BF BD in its place, the UTF-8 form of the replacement character U+FFFD.
    writeText(midi, midi_writer::file(
                        0, 96, {TrackBuilder().name("F\xFCr Elise").note(0, 96, 64).note(96, 96, 63)}));
    const Imported imported = importFile(midi);
    ASSERT_EQ(imported.exitCode, 0) << imported.report;
    ASSERT_TRUE(imported.entry.is_object());
    EXPECT_EQ(imported.entry.begin().value()["name"], "F\xEF\xBF\xBDr Elise");
}

TEST_F(ImportMidiToolTest, BadInputGetsAMessageAndExitCodeOne) {
    const fs::path text = scratch("notes.mid");
    writeText(text, "these are not notes");
    const fs::path truncated = scratch("truncated.mid");
    const std::string whole = midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)});
    // Dropping the last five bytes leaves the track chunk shorter than the length its header
    // declares.
    writeText(truncated, whole.substr(0, whole.size() - 5));
    const fs::path silent = scratch("silent.mid");
    // A well-formed file whose only track sets a tempo, so parsing succeeds and the lack of notes
    // is what must be reported.
    writeText(silent, midi_writer::file(1, 96, {TrackBuilder().tempo(0, 500000)}));
    const fs::path low = scratch("low.mid");
    writeText(low, midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 30).note(96, 96, 33)}));
    const fs::path endless = scratch("endless.mid");
    // The single note lasts 108000 quarters; at the default tempo of 500 ms each that makes 15
    // hours.
    writeText(endless, midi_writer::file(0, 96, {TrackBuilder().note(0, 96LL * 60 * 60 * 30, 60)}));
    const fs::path good = scratch("good.mid");
    // A valid file, so the cases that use it can fail only through their options.
    writeText(good, midi_writer::file(0, 96, {TrackBuilder().note(0, 96, 60)}));
    const struct {
        const char* label;
        fs::path file;
        std::string options;
        const char* message;
    } cases[] = {
        {"not a MIDI file", text, "", "not a MIDI file"},
        {"a truncated chunk", truncated, "", "truncated"},
        {"a file without notes", silent, "", "has no notes"},
        {"no melody in range", low, "", "melody range"},
        {"an absurd length", endless, "", "absurd length"},
        {"a missing file", scratch("absent.mid"), "", "cannot read"},
        {"a base length the game has not", good, "--base-length 12", "--base-length is 8 or 16"},
        {"no voices", good, "--max-voices 0", "--max-voices"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const Imported imported = importFile(test.file, test.options);
        EXPECT_EQ(imported.exitCode, 1);
        // Looks for a fragment, so the tool may word the rest of its message freely.
        EXPECT_NE(imported.report.find(test.message), std::string::npos) << imported.report;
        // Empty output is not valid JSON, so the entry comes back as discarded; a partly or fully
        // printed entry that parses would fail here.
        EXPECT_TRUE(imported.entry.is_discarded()) << "nothing on the output";
    }
}

} // namespace
