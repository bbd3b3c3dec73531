/*
 * Checks a configuration text or document and gathers the problems in a list rather than stopping
 * at the first one. Control runs from checkText, which parses, to checkDocument, which lets
 * AppData read the document and then calls checkSongs for rules that span several entries or need
 * the track notation. Track texts go through checkTrack to checkTrackText, where NotationCheck
 * replays the commands while keeping the current octave and base length. The replay repeats the
 * splitting and note rules of Track by hand, so a change to the notation there has to be made here
 * too.
 */
#include "game/models/ConfigChecker.hpp"

#include "game/models/AppData.hpp"
#include "game/models/appdata/ConfigReader.hpp"
#include "game/models/music/primitives/Note.hpp"
#include "game/models/music/primitives/Track.hpp"

#include <cstdio>
#include <map>
#include <string>

namespace keyrush {

namespace {

using Json = ConfigChecker::Json;

bool inNotation(char c) {
    return Track::isCommand(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ' ';
}

// Printable ASCII is quoted and other bytes are shown in hex, so a tab reads as "byte 0x09". The
// check works on single bytes, which means a two-byte UTF-8 letter yields two problems.
std::string describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7f) {
        return std::string("character '") + c + "'";
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return std::string("byte ") + text;
}

// One command with its blanks removed; position still counts from the start of the text as
// written, blanks included.
struct Command {
    std::string text;
    std::size_t position = 0;
};

// Walks the commands the way a track parses them, keeping where each starts.
class NotationCheck {
public:
    NotationCheck(std::vector<ConfigProblem>& problems, int octaveShift)
        : problems_(problems)
        , octaveShift_(octaveShift) {}

    // Drops the blanks first and remembers in positions where each kept character stood. "c 4 d"
    // becomes "c4d" with positions 0, 2 and 4, giving the commands "c4" at 0 and "d" at 4.
    void run(std::string_view text) {
        std::vector<std::size_t> positions;
        std::string compact;
        for (std::size_t at = 0; at < text.size(); ++at) {
            // A stray character is reported here once but stays in the compact text, so it ends up
            // inside a command; the later checks use allInNotation to avoid a second report about
            // it.
            if (!inNotation(text[at])) {
                report(at, describe(text[at]) + " is outside the notation");
            }
            if (text[at] != ' ') {
                compact.push_back(text[at]);
                positions.push_back(at);
            }
        }
        std::size_t start = 0;
        while (start < compact.size()) {
            std::size_t end = start + 1;
            while (end < compact.size() && !Track::isCommand(compact[end])) {
                ++end;
            }
            const Command command{compact.substr(start, end - start), positions[start]};
            if (!Track::isCommand(command.text.front())) {
                if (allInNotation(command.text)) {
                    report(command.position,
                           std::string("\"") + command.text + "\" before the first command is ignored");
                }
            } else {
                runCommand(command);
            }
            start = end;
        }
    }

private:
    static bool allInNotation(std::string_view text) {
        for (const char c : text) {
            if (!inNotation(c)) {
                return false;
            }
        }
        return true;
    }

    // Song and key stay empty because the notation check knows only the text; checkTrack fills
    // them in.
    void report(std::size_t position, std::string message) {
        problems_.push_back({"", "", position, std::move(message)});
    }

    void runCommand(const Command& command) {
        const char first = command.text.front();
        const std::string rest = command.text.substr(1);
        if (Track::isNoteStart(first)) {
            checkNote(command);
            return;
        }
        if (first == 'l') {
            // The length is stored even when it is wrong, so later notes that lean on it are
            // reported as well: "l3c" gives one problem for the length and one for the note.
            baseLength_ = rest;
            if (Note::lengthCodeToTicks(rest) == 0 && allInNotation(rest)) {
                report(command.position, std::string("length \"") + rest + "\" is not a note length");
            }
        } else if (first == 'o') {
            std::size_t at = 0;
            if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
                ++at;
            }
            while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9') {
                ++at;
            }
            octave_ = 0;
            if (at > 0) {
                try {
                    octave_ = std::stoi(rest.substr(0, at));
                } catch (const std::exception&) {
                    report(command.position,
                           std::string("octave \"") + rest.substr(0, at) + "\" is out of range");
                }
            }
            if (at < rest.size() && allInNotation(rest.substr(at))) {
                report(command.position + 1 + at,
                       std::string("\"") + rest.substr(at) + "\" after the octave is ignored");
            }
        } else {
            // The branch takes anything but '>' as a step down, which holds while notes, 'l', 'o',
            // '>' and '<' are the whole command set; a new command needs its own branch above.
            octave_ += first == '>' ? 1 : -1;
            if (!rest.empty() && allInNotation(rest)) {
                report(command.position + 1,
                       std::string("\"") + rest + "\" after '" + first + "' is ignored");
            }
        }
    }

    // Splits the note as Track::addNote does, then reports a bad length and a bad pitch
    // separately, so one note can yield two problems.
    void checkNote(const Command& command) {
        std::string pitch(1, command.text.front());
        std::string length;
        for (const char c : command.text.substr(1)) {
            if (c == '+' || c == '-') {
                pitch.push_back(c);
            } else if (c == '.') {
                // A dot with no digits before it extends the base length: after "l4", "c." gets
                // "4.", while "c8." keeps its own "8.".
                if (length.empty()) {
                    length = baseLength_;
                }
                length.push_back('.');
            } else {
                length.push_back(c);
            }
        }
        if (length.empty()) {
            length = baseLength_;
        }
        const std::string type = Note::normaliseFlats(pitch);
        if (!allInNotation(command.text) || !allInNotation(length)) {
            return; // the stray character is already reported
        }
        if (length.empty()) {
            report(command.position,
                   std::string("note \"") + command.text + "\" has no length (no length command before it)");
        } else if (Note::lengthCodeToTicks(length) == 0) {
            report(command.position, std::string("note \"") + command.text + "\" has the length \"" + length +
                                         "\", which is not a note length");
        }
        if (type.find('r') != std::string::npos) {
            return;
        }
        // Flats without a sharp twin in normaliseFlats, such as "c-", and sharps such as "e+" give
        // -1 here.
        const int value = Note::pitchToValue(type);
        if (value < 0) {
            report(command.position, std::string("note \"") + command.text + "\" has the pitch \"" + pitch +
                                         "\", which has no key");
            return;
        }
        // Semitones counted from c in octave 1: c+ in octave 4 without a shift is 1 + 3 * 12 = 37.
        // The upper limit of 99 is d+ in octave 9 (3 + 8 * 12). The sum is done in long long
        // because octave_ can be near the limits of int before the shift is added.
        const long long sample = value + (static_cast<long long>(octave_) + octaveShift_ - 1) * 12;
        if (sample < 0 || sample > 99) {
            report(command.position, std::string("note \"") + command.text + "\" in octave " +
                                         std::to_string(static_cast<long long>(octave_) + octaveShift_) +
                                         " is outside the sample range");
        }
    }

    std::vector<ConfigProblem>& problems_;
    int octaveShift_;
    long long octave_ = 4;
    std::string baseLength_;
};

void checkTrack(std::vector<ConfigProblem>& problems, const std::string& song, const std::string& key,
                std::string_view text, int octaveShift) {
    for (ConfigProblem problem : ConfigChecker::checkTrackText(text, octaveShift)) {
        problem.song = song;
        problem.key = key;
        problems.push_back(std::move(problem));
    }
}

// Values of the wrong type are skipped silently, so each rule runs only on data it can use. The
// caller must pass an object.
void checkSongs(const Json& document, std::vector<ConfigProblem>& problems) {
    const auto settings = document.find("settings");
    const auto songs = document.find("songs");
    std::size_t albumCount = 0;
    // Without an albums array there is no count to compare with, and albumsKnown keeps every album
    // id from being reported as missing.
    bool albumsKnown = false;
    if (settings != document.end() && settings->is_object()) {
        const auto albums = settings->find("albums");
        if (albums != settings->end() && albums->is_array()) {
            albumCount = albums->size();
            albumsKnown = true;
        }
        const auto uiTrack = settings->find("uiTrack");
        if (uiTrack != settings->end() && uiTrack->is_string()) {
            checkTrack(problems, "", "settings.uiTrack", uiTrack->get_ref<const std::string&>(), 0);
        }
    }
    if (songs == document.end() || !songs->is_object()) {
        return;
    }
    // Maps each id to the first song that used it. emplace does not overwrite, so a third song
    // with the same id is also told the name of the first.
    std::map<long long, std::string> ids;
    for (const auto& item : songs->items()) {
        const std::string& slug = item.key();
        const Json& entry = item.value();
        if (!entry.is_object()) {
            continue;
        }
        const std::string path = std::string("songs.") + slug;
        const auto nameIt = entry.find("name");
        const std::string name =
            nameIt != entry.end() && nameIt->is_string() ? nameIt->get<std::string>() : slug;
        const auto number = [&](const char* key) -> std::optional<long long> {
            const auto it = entry.find(key);
            if (it == entry.end() || !it->is_number_integer()) {
                return std::nullopt;
            }
            return it->get<long long>();
        };
        if (const auto baseLength = number("baseLength");
            baseLength && *baseLength > 0 && *baseLength % 8 != 0) {
            problems.push_back(
                {name, path + ".baseLength", std::nullopt,
                 std::string("base length ") + std::to_string(*baseLength) + " is not a multiple of 8"});
        }
        // Album ids count from 1: with three albums, 1 to 3 pass and 0 or 4 is reported.
        if (const auto albumId = number("albumId");
            albumId && albumsKnown && (*albumId < 1 || static_cast<std::size_t>(*albumId) > albumCount)) {
            problems.push_back({name, path + ".albumId", std::nullopt,
                                std::string("album ") + std::to_string(*albumId) +
                                    " does not exist (there are " + std::to_string(albumCount) + " albums)"});
        }
        if (const auto id = number("id")) {
            if (const auto [it, added] = ids.emplace(*id, name); !added) {
                problems.push_back({name, path + ".id", std::nullopt,
                                    std::string("song id ") + std::to_string(*id) + " is also used by \"" +
                                        it->second + "\""});
            }
        }
        const auto shift = number("octaveShift");
        // The bounds make the cast to int lossless; a missing or extreme shift is replaced by 0,
        // so the tracks are still checked, only unshifted.
        const int octaveShift = shift && *shift > -1000 && *shift < 1000 ? static_cast<int>(*shift) : 0;
        const auto text = [&](const char* key) {
            const auto it = entry.find(key);
            if (it != entry.end() && it->is_string()) {
                checkTrack(problems, name, path + "." + key, it->get_ref<const std::string&>(), octaveShift);
            }
        };
        const auto texts = [&](const char* key) {
            const auto it = entry.find(key);
            if (it == entry.end() || !it->is_array()) {
                return;
            }
            for (std::size_t at = 0; at < it->size(); ++at) {
                if ((*it)[at].is_string()) {
                    checkTrack(problems, name, ConfigReader::index(path + "." + key, at),
                               (*it)[at].get_ref<const std::string&>(), octaveShift);
                }
            }
        };
        text("mainTrack");
        text("secondaryTrack");
        texts("otherTracks");
        text("backVocalTracks");
        texts("supportMainTracks");
        const auto main = entry.find("mainTrack");
        if (main != entry.end() && main->is_string()) {
            // Looks at raw characters rather than parsed commands; "l4 r r" has no note start
            // other than the rest and is reported, as is an empty text.
            bool anyNote = false;
            for (const char c : main->get_ref<const std::string&>()) {
                anyNote = anyNote || (Track::isNoteStart(c) && c != 'r');
            }
            if (!anyNote) {
                problems.push_back({name, path + ".mainTrack", std::nullopt, "the main track has no notes"});
            }
        }
    }
}

} // namespace

// Each text gets a new NotationCheck, so an octave or base length set in one track never carries
// over to the next.
std::vector<ConfigProblem> ConfigChecker::checkTrackText(std::string_view text, int octaveShift) {
    std::vector<ConfigProblem> problems;
    NotationCheck(problems, octaveShift).run(text);
    return problems;
}

// The value that readDocument returns is dropped, since only the problems it appends are wanted.
// checkSongs calls find on the document, hence the test for an object first.
std::vector<ConfigProblem> ConfigChecker::checkDocument(const Json& document, std::string_view platform) {
    std::vector<ConfigProblem> problems;
    (void)AppData::readDocument(document, platform, problems);
    if (document.is_object()) {
        checkSongs(document, problems);
        // The cloud backup's base address; optional, since the backup may be off.
        if (const auto backend = document.find("backendBaseUrl");
            backend != document.end() &&
            !(backend->is_string() && !backend->get_ref<const std::string&>().empty())) {
            problems.push_back({"", "backendBaseUrl", std::nullopt,
                                backend->is_string()
                                    ? std::string("the backup service's base address is empty")
                                    : std::string("the backup service's base address must be a "
                                                  "text, found ") +
                                          ConfigReader::typeName(*backend)});
        }
    }
    return problems;
}

std::vector<ConfigProblem> ConfigChecker::checkText(std::string_view text, std::string_view platform) {
    std::vector<ConfigProblem> problems;
    const auto document = AppData::parseDocument(text, problems);
    if (!document) {
        return problems;
    }
    return checkDocument(*document, platform);
}

} // namespace keyrush
