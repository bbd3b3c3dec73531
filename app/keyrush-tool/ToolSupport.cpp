/*
 * Reads files, command options and the song catalogue for the tool's commands. Failures come back
 * as an empty result or false, with the reason in an error string or on the stream given, except
 * for readFile, which leaves the message to its caller. loadCatalogue fills the shared AppData
 * instance that findSong searches, so it has to succeed first.
 */
#include "app/keyrush-tool/ToolSupport.hpp"

#include "game/appdata/AppData.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/Song.hpp"

#include <fstream>
#include <ostream>
#include <sstream>

namespace keyrush::tool {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // An empty file gives an empty string, not nullopt: copying nothing sets the fail bit on text,
    // while only the file's own bad bit is tested.
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return std::nullopt;
    }
    return text.str();
}

std::optional<std::map<std::string, std::string>> readOptions(const std::vector<std::string>& args,
                                                              const std::set<std::string>& required,
                                                              std::string& error,
                                                              const std::set<std::string>& optional) {
    std::map<std::string, std::string> options;
    // args[0] is the command itself, so pairs start at 1. The word after a name is taken as its
    // value whatever it looks like: "--song --out" makes "--out" the song.
    for (std::size_t at = 1; at < args.size(); at += 2) {
        if (required.count(args[at]) == 0 && optional.count(args[at]) == 0) {
            error = std::string("unknown argument \"") + args[at] + "\"";
            return std::nullopt;
        }
        if (at + 1 >= args.size()) {
            error = args[at] + " needs a value";
            return std::nullopt;
        }
        // When a name is given twice, the last value wins.
        options[args[at]] = args[at + 1];
    }
    // The set is sorted, so with several names missing the alphabetically first is reported.
    for (const auto& name : required) {
        if (options.count(name) == 0) {
            error = std::string("missing ") + name;
            return std::nullopt;
        }
    }
    return options;
}

bool loadCatalogue(const std::string& path, std::ostream& err) {
    const auto text = readFile(path);
    if (!text) {
        err << "keyrush-tool: cannot read " << path << "\n";
        return false;
    }
    // What check-config rejects is never played, counted or rendered: the game would not run it either.
    auto problems = ConfigChecker::checkText(*text);
    // The models are loaded only from text the checker accepted; problems found while loading are
    // reported the same way.
    if (problems.empty()) {
        problems = AppData::getInstance().loadDocumentText(*text).problems;
    }
    if (!problems.empty()) {
        err << "keyrush-tool: " << path << " does not load (see keyrush-tool check-config):\n";
        for (const ConfigProblem& problem : problems) {
            err << "  " << problem.toString() << "\n";
        }
        return false;
    }
    return true;
}

std::shared_ptr<Song> findSong(std::string_view nameOrSlug, std::ostream& err) {
    const AppData& appData = AppData::getInstance();
    // Names go before keys, so a song with this name wins over another that has it as its key.
    // Keys must match exactly.
    if (auto song = appData.findSongByName(nameOrSlug)) {
        return song;
    }
    for (const auto& song : appData.songs) {
        if (song->slug == nameOrSlug) {
            return song;
        }
    }
    err << "keyrush-tool: no song is named \"" << nameOrSlug
        << "\" (nor has it as its key); the songs are:\n";
    for (const auto& song : appData.songs) {
        err << "  " << song->name << " (" << song->slug << ")\n";
    }
    return nullptr;
}

} // namespace keyrush::tool
