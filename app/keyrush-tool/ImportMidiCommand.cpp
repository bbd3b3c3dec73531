/*
 * Turns the command line into midi::ImportOptions, reads the named file, parses it and passes the
 * result to importSong. The song entry goes to out_ and the report lines to err_, so the output
 * can be redirected without mixing them. A bad argument prints the usage text, a file that cannot
 * be read or imported a single line; both return 1.
 */
#include "app/keyrush-tool/ImportMidiCommand.hpp"

#include "app/keyrush-tool/MidiImport.hpp"
#include "app/keyrush-tool/ToolSupport.hpp"

#include "platform/io/JsonFile.hpp"

#include <charconv>
#include <optional>
#include <ostream>

namespace keyrush {

namespace {

constexpr const char* USAGE =
    "usage: keyrush-tool import-midi FILE.mid [--melody TRACK|auto] [--base-length 8|16] "
    "[--max-voices N] [--quarter-taps] [--name NAME] [--artist ARTIST] [--album N] [--id N]\n";

// The whole text must be a number: "12a" stops at the "a" and gives nothing, as do an empty text,
// a leading plus and a value too large for int.
std::optional<int> integer(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

ImportMidiCommand::ImportMidiCommand(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {}

int ImportMidiCommand::usage(const std::string& message) {
    err_ << "keyrush-tool: import-midi: " << message << "\n" << USAGE;
    return 1;
}

int ImportMidiCommand::run(const std::vector<std::string>& args) {
    midi::ImportOptions options;
    std::optional<std::string> path;
    // Starts at 1 because args[0] is the command name.
    for (std::size_t at = 1; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // Whatever does not begin with two dashes is taken as the path, even "-x".
        if (arg.rfind("--", 0) != 0) {
            if (path) {
                return usage("one MIDI file at a time");
            }
            path = arg;
            continue;
        }
        // The one option without a value, so it is handled before the next argument is consumed as
        // one.
        if (arg == "--quarter-taps") {
            options.quarterTaps = true;
            continue;
        }
        if (at + 1 >= args.size()) {
            return usage(arg + " needs a value");
        }
        // Stepping at here keeps the loop from reading the value as an argument of its own.
        const std::string& value = args[++at];
        // Tried for every value, but only the numeric options look at it, so "--name 1999" stays
        // text.
        const auto number = integer(value);
        if (arg == "--melody") {
            options.melody = value;
        } else if (arg == "--name") {
            options.name = value;
        } else if (arg == "--artist") {
            options.artist = value;
        } else if (arg == "--base-length") {
            // The empty case is tested first, since reading an empty optional is undefined.
            if (!number || (*number != 8 && *number != 16)) {
                return usage("--base-length is 8 or 16, not \"" + value + "\"");
            }
            options.baseLength = *number;
        } else if (arg == "--max-voices") {
            if (!number || *number < 1 || *number > 16) {
                return usage("--max-voices is a number of tracks from 1 to 16, not \"" + value + "\"");
            }
            options.maxVoices = *number;
        } else if (arg == "--album") {
            if (!number || *number < 1) {
                return usage("--album is an album number from 1, not \"" + value + "\"");
            }
            options.albumId = *number;
        } else if (arg == "--id") {
            if (!number || *number < 1) {
                return usage("--id is a song id from 1, not \"" + value + "\"");
            }
            options.id = *number;
        } else {
            return usage("unknown argument \"" + arg + "\"");
        }
    }
    if (!path) {
        return usage("no MIDI file given");
    }
    const auto bytes = tool::readFile(*path);
    if (!bytes) {
        err_ << "keyrush-tool: import-midi: cannot read " << *path << "\n";
        return 1;
    }
    // Covers parsing and importing alike. The report is written only once both have succeeded;
    // exceptions other than MidiError pass through.
    try {
        const midi::MidiFile file = midi::MidiFile::parse(*bytes);
        const midi::ImportResult result = midi::importSong(file, options);
        for (const std::string& line : result.report) {
            err_ << "import-midi: " << line << "\n";
        }
        // Track names are often Latin-1; they are written with U+FFFD rather than refused.
        out_ << platform::JsonFile::text(result.entry, 2) << "\n";
        return 0;
    } catch (const midi::MidiError& error) {
        err_ << "keyrush-tool: import-midi: " << *path << ": " << error.what() << "\n";
        return 1;
    }
}

} // namespace keyrush
