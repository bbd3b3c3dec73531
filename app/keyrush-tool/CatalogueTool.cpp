/*
 * Runs the catalogue commands: run() picks a method by the first argument, and that method parses
 * the remaining arguments, writes one JSON document to out_ and sends messages to err_. The clock,
 * tiles and sample-names commands load the catalogue into the AppData singleton and must call
 * buildSongTracks on a song before its notes are read. The notes command builds its own song from
 * the argument, and check-config reads the document as plain text, so neither calls loadCatalogue.
 * Exit code 0 means success and 1 any reported failure.
 */
#include "app/keyrush-tool/CatalogueTool.hpp"

#include "app/keyrush-tool/ToolSupport.hpp"

#include "game/appdata/AppData.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/SongController.hpp"
#include "game/music/TileSequence.hpp"
#include "platform/io/JsonFile.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

namespace keyrush {

namespace {

using Json = nlohmann::ordered_json;

using tool::loadCatalogue;
using tool::readFile;
using tool::readOptions;

// Printed by --help on the output stream and by usage() after an error message on the error
// stream.
constexpr const char* USAGE =
    "usage:\n"
    "  keyrush-tool notes [--octave-shift N] TEXT\n"
    "  keyrush-tool clock --config FILE --song NAME\n"
    "  keyrush-tool tiles --config FILE --song NAME --instrument ID\n"
    "  keyrush-tool check-config FILE\n"
    "  keyrush-tool sample-names --config FILE\n"
    "  keyrush-tool render --config FILE --song NAME --instrument ID --out FILE.wav "
    "[--install-dir DIR] [--voices all|melody|accompaniment]\n"
    "  keyrush-tool leaderboards --data-dir DIR\n"
    "  keyrush-tool import-midi FILE.mid [--melody TRACK|auto] [--base-length 8|16] [--max-voices N] ...\n"
    "  keyrush-tool --help\n";

// Whole numbers print as integers, halves and other fractions as they are.
Json number(double value) {
    // The limit lies just under 2^53 (about 9.007e15), so a whole double below it is exact and the
    // cast cannot overflow. 96.0 becomes 96, while 0.5, infinity and NaN fall through as doubles.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15) {
        return static_cast<long long>(value);
    }
    return value;
}

// The sound name depends on the longest length an instrument has, so it is listed for four
// maximums under the keys "2", "4", "8" and "16". The ordered JSON type keeps the fields in the
// order written here.
Json noteJson(const Note& note) {
    Json sound = Json::object();
    for (const int maximum : {2, 4, 8, 16}) {
        sound[std::to_string(maximum)] = note.getSoundName(maximum);
    }
    return Json{{"length", note.length},
                {"ticks", note.getLengthInTicks()},
                {"octave", note.octave},
                {"type", note.type},
                {"rest", note.isRest()},
                {"value", note.typeToValue()},
                {"serial", note.getSerial()},
                {"sound", sound},
                {"soundWithoutLength", note.getSoundNameWithoutLength()}};
}

// Points at a note by track id and serial instead of repeating its contents; -1 stands for a note
// that has no track.
Json noteRef(const Note& note) {
    return Json{{"track", note.track != nullptr ? note.track->id : -1}, {"serial", note.getSerial()}};
}

// An empty song or a missing position becomes null, so those keys are present in every entry.
// endPosition and count appear only when one entry stands for several problems: a count of 3 adds
// both, a count of 1 adds neither.
Json problemJson(const ConfigProblem& problem) {
    Json entry = Json::object();
    entry["song"] = problem.song.empty() ? Json(nullptr) : Json(problem.song);
    entry["key"] = problem.key;
    entry["position"] = problem.position ? Json(*problem.position) : Json(nullptr);
    entry["message"] = problem.message;
    if (problem.count > 1) {
        entry["endPosition"] = problem.endPosition ? Json(*problem.endPosition) : Json(nullptr);
        entry["count"] = problem.count;
    }
    return entry;
}

} // namespace

// Only references are kept, so both streams must outlive the tool.
CatalogueTool::CatalogueTool(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {}

// For a command line that cannot be understood. It returns the exit code so that callers can write
// "return usage(...)".
int CatalogueTool::usage(const std::string& message) {
    err_ << "keyrush-tool: " << message << "\n" << USAGE;
    return 1;
}

// For a well-formed command that fails on its data, where the usage text would not help.
int CatalogueTool::fail(const std::string& message) {
    err_ << "keyrush-tool: " << message << "\n";
    return 1;
}

// args starts with the command name, not the program name. The whole list is passed on, so the
// commands find their own arguments from index 1.
int CatalogueTool::run(const std::vector<std::string>& args) {
    if (args.empty()) {
        return usage("no command given");
    }
    const std::string& command = args.front();
    if (command == "--help" || command == "-h" || command == "help") {
        out_ << "keyrush-tool: checks, explains and renders the song catalogue (assets/config.json).\n"
             << USAGE << "Every command prints JSON; a failure exits 1 with a message on standard error.\n"
             << "NAME is a song's name or its key in the document.\n";
        return 0;
    }
    if (command == "notes") {
        return notes(args);
    }
    if (command == "clock") {
        return clock(args);
    }
    if (command == "tiles") {
        return tiles(args);
    }
    if (command == "check-config") {
        return checkConfig(args);
    }
    if (command == "sample-names") {
        return sampleNames(args);
    }
    return usage(std::string("unknown command \"") + command + "\"");
}

int CatalogueTool::notes(const std::vector<std::string>& args) {
    int octaveShift = 0;
    std::size_t at = 1;
    // The option is recognised only in front of the text; placed after it, it fails the argument
    // count below.
    if (at < args.size() && args[at] == "--octave-shift") {
        if (at + 1 >= args.size()) {
            return usage("--octave-shift needs a value");
        }
        const std::string& value = args[at + 1];
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), octaveShift);
        // from_chars stops at the first character it cannot use, so "3x" parses as 3 without an
        // error; comparing end with the end of the text is what refuses it. A leading plus is
        // refused too.
        if (error != std::errc() || end != value.data() + value.size()) {
            return usage(std::string("--octave-shift needs an integer, not \"") + value + "\"");
        }
        at += 2;
    }
    // Exactly one argument must be left. With the option, at is 3 and the list must hold 4
    // entries; without it, 1 and 2.
    if (at + 1 != args.size()) {
        return usage("notes takes one track text");
    }
    Song song("notes", "", 0, "notes", 120, 1.0, 8, octaveShift, 0);
    song.initWithRawData(args[at], std::nullopt, {}, std::nullopt);
    Json list = Json::array();
    // front() is unchecked and relies on initWithRawData having made at least one track from the
    // text.
    for (const Note& note : song.tracks.front()->notes) {
        list.push_back(noteJson(note));
    }
    out_ << platform::JsonFile::text(list, 2) << "\n";
    return 0;
}

int CatalogueTool::clock(const std::vector<std::string>& args) {
    std::string error;
    // The names read with at() further down must also be in this list, so change both together.
    const auto options = readOptions(args, {"--config", "--song"}, error);
    if (!options) {
        return usage(error);
    }
    // loadCatalogue is given err_, so no further message is written here.
    if (!loadCatalogue(options->at("--config"), err_)) {
        return 1;
    }
    AppData& appData = AppData::getInstance();
    const auto song = tool::findSong(options->at("--song"), err_);
    if (!song) {
        return 1;
    }
    // Built before the controller is made, so the controller is never handed a song with unbuilt
    // tracks.
    appData.buildSongTracks(song);
    SongController controller(*song);
    Json calls = Json::array();
    Json current = Json::array();
    bool ended = false;
    // Both callbacks write to locals by reference: notes gather in current during a tick, and
    // ended stops the loop below.
    controller.setCallbacks([&current](int, const Note& note) { current.push_back(noteRef(note)); },
                            [&ended] { ended = true; });
    // Ticks count from 1, and only the end callback ends the loop. The last tick is still
    // recorded, with "end" true, because ended is tested after the push. current is emptied first,
    // or each entry would repeat the notes of earlier ticks; a silent tick gives an empty list.
    for (long long tick = 1; !ended; ++tick) {
        current = Json::array();
        controller.onTick();
        calls.push_back(Json{{"tick", tick}, {"notes", current}, {"end", ended}});
    }
    out_ << platform::JsonFile::text(calls, 2) << "\n";
    return 0;
}

int CatalogueTool::tiles(const std::vector<std::string>& args) {
    std::string error;
    const auto options = readOptions(args, {"--config", "--song", "--instrument"}, error);
    if (!options) {
        return usage(error);
    }
    if (!loadCatalogue(options->at("--config"), err_)) {
        return 1;
    }
    AppData& appData = AppData::getInstance();
    const auto song = tool::findSong(options->at("--song"), err_);
    if (!song) {
        return 1;
    }
    // An unknown instrument is refused before any tracks are built.
    const auto instrument = appData.findInstrumentById(options->at("--instrument"));
    if (!instrument) {
        return fail(std::string("no instrument has the id \"") + options->at("--instrument") + "\"");
    }
    appData.buildSongTracks(song);
    TileSequence sequence;
    sequence.initWithSong(*song, *instrument);
    Json list = Json::array();
    for (const TileData& tile : sequence.tiles) {
        Json slots = Json::array();
        // Empty slots are left out, so each entry carries its slot number: notes in slots 0 and 3
        // give two entries, numbered 0 and 3.
        for (std::size_t slot = 0; slot < tile.slotCount(); ++slot) {
            const auto filed = tile.getNotesInSlot(slot);
            if (filed.empty()) {
                continue;
            }
            Json notesJson = Json::array();
            for (const Note* note : filed) {
                notesJson.push_back(noteRef(*note));
            }
            slots.push_back(Json{{"slot", slot}, {"notes", notesJson}});
        }
        list.push_back(Json{
            {"startsAt", number(tile.startsAt)}, {"length", number(tile.lengthInTicks)}, {"slots", slots}});
    }
    out_ << platform::JsonFile::text(Json{{"tiles", list}}, 2) << "\n";
    return 0;
}

int CatalogueTool::checkConfig(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return usage("check-config takes one file");
    }
    // The raw text goes to the checker, so a flawed document ends up as a list of problems.
    const auto text = readFile(args[1]);
    if (!text) {
        return fail(std::string("cannot read ") + args[1]);
    }
    const auto problems = ConfigChecker::checkText(*text);
    Json list = Json::array();
    for (const ConfigProblem& problem : problems) {
        list.push_back(problemJson(problem));
    }
    // The JSON is written in both cases, with an empty list when nothing is wrong; the exit code
    // and the readable list on err_ follow it.
    out_ << platform::JsonFile::text(Json{{"problems", list}}, 2) << "\n";
    if (problems.empty()) {
        return 0;
    }
    err_ << "keyrush-tool: " << args[1] << " has " << problems.size()
         << (problems.size() == 1 ? " problem:\n" : " problems:\n");
    for (const ConfigProblem& problem : problems) {
        err_ << "  " << problem.toString() << "\n";
    }
    return 1;
}

int CatalogueTool::sampleNames(const std::vector<std::string>& args) {
    std::string error;
    const auto options = readOptions(args, {"--config"}, error);
    if (!options) {
        return usage(error);
    }
    if (!loadCatalogue(options->at("--config"), err_)) {
        return 1;
    }
    AppData& appData = AppData::getInstance();
    // names[i] belongs to instruments[i]. The sets drop repeated names and keep them sorted, so
    // the output does not depend on song order.
    std::vector<std::set<std::string>> names(appData.instruments.size());
    for (const auto& song : appData.songs) {
        appData.buildSongTracks(song);
        for (const auto& track : song->tracks) {
            // Back-vocal voices are never played by the note player.
            if (track->trackType == Track::TYPE_BACK_VOCAL) {
                continue;
            }
            for (const Note& note : track->notes) {
                if (note.isRest()) {
                    continue;
                }
                // Each note is named once per instrument, because maxLength can change the name.
                for (std::size_t index = 0; index < appData.instruments.size(); ++index) {
                    names[index].insert(note.getSoundName(appData.instruments[index].maxLength));
                }
            }
        }
    }
    Json result = Json::object();
    for (std::size_t index = 0; index < appData.instruments.size(); ++index) {
        const Instrument& instrument = appData.instruments[index];
        // The menu melody plays on the start instrument with the names of maximum 4.
        if (instrument.id == appData.startInstrument && appData.uiSong && !appData.uiSong->tracks.empty()) {
            // Added to the same set, so a name that songs also use is listed once. The menu song's
            // tracks are not built here; without a song or tracks the step is skipped.
            for (const Note& note : appData.uiSong->tracks.front()->notes) {
                if (!note.isRest()) {
                    names[index].insert(note.getSoundName(4));
                }
            }
        }
        // An instrument that no note reached still gets an entry, an empty array.
        result[instrument.id] = Json(names[index]);
    }
    out_ << platform::JsonFile::text(result, 2) << "\n";
    return 0;
}

} // namespace keyrush
