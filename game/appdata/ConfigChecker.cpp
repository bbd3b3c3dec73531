/*
 * Checks a configuration, given as raw text, as a parsed document or as a single track text, and
 * returns what is wrong as a list of problems. Text is parsed first and passed on as a document; a
 * document goes through AppData's reader, whose result is discarded because only its problems
 * matter, and then through checks on the raw JSON of the songs. Each track text gets a fresh list
 * and two passes, one over its characters and one over its commands, with repeated faults folded
 * into runs. Song name and key are filled in afterwards, since the track checks know only
 * positions.
 */
#include "game/appdata/ConfigChecker.hpp"

#include "game/appdata/AppData.hpp"
#include "game/config/ConfigReader.hpp"
#include "game/music/Note.hpp"
#include "game/music/Track.hpp"
#include "game/music/TrackNotation.hpp"

#include <cstdio>
#include <limits>
#include <map>
#include <string>

namespace keyrush {

namespace {

using Json = ConfigChecker::Json;

bool inNotation(char c) {
    return Track::isCommand(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ' ';
}

// Shows printable ASCII characters as they are and the rest as hex, space included. An accented e
// in UTF-8 is two bytes, so it is described as byte 0xC3 and byte 0xA9 separately.
std::string describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7f) {
        return std::string("character '") + c + "'";
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return std::string("byte ") + text;
}

// The problems of one track as they are found: a run of the same fault is kept as one
// problem with its range, and past MAX_LISTED only counted, so a huge track costs little
// memory and output whatever it holds.
class TrackProblems {
public:
    // Counts entries, not faults: a run of any length takes one place. The closing line from
    // finish comes on top, so a track yields at most 21 entries.
    static constexpr std::size_t MAX_LISTED = 20;

    explicit TrackProblems(std::vector<ConfigProblem>& problems)
        : problems_(problems)
        , first_(problems.size()) {}

    // `kind` tells which faults are the same; the message is made only when it is listed.
    template <class Message> void report(std::size_t position, const std::string& kind, Message&& message) {
        // Only a fault of the same kind as the one reported just before it joins a run, so kinds
        // A, A, B, A give three entries with counts 2, 1 and 1. The run is then the last element,
        // because nothing else is added to the list between two reports.
        if (kind == lastKind_ && lastListed_) {
            ConfigProblem& run = problems_.back();
            run.endPosition = position;
            ++run.count;
            return;
        }
        lastKind_ = kind;
        // After the first fault past the cap this stays false, so the branch above is not taken
        // again and each further fault adds one to unlisted_, repeats included.
        lastListed_ = problems_.size() - first_ < MAX_LISTED;
        if (!lastListed_) {
            ++unlisted_;
            return;
        }
        problems_.push_back({"", "", position, message()});
    }

    // Gives each run its wording and says how many went unlisted.
    void finish() {
        // Must run once, after the last report, since a second call would append the wording
        // again. A count of 5 reads as "4 more like it". endPosition is set whenever count is
        // raised, so it can be read here.
        for (std::size_t i = first_; i < problems_.size(); ++i) {
            ConfigProblem& problem = problems_[i];
            if (problem.count > 1) {
                problem.message += " (and " + std::to_string(problem.count - 1) +
                                   " more like it, up to position " + std::to_string(*problem.endPosition) +
                                   ")";
            }
        }
        if (unlisted_ > 0) {
            problems_.push_back({"", "", std::nullopt,
                                 std::to_string(unlisted_) + " more problems in this track are not listed"});
        }
    }

private:
    std::vector<ConfigProblem>& problems_;
    std::size_t first_;
    std::string lastKind_;
    bool lastListed_ = false;
    std::size_t unlisted_ = 0;
};

// Judges a track text command by command, read exactly as the track reads it.
class NotationCheck {
public:
    NotationCheck(std::vector<ConfigProblem>& problems, int octaveShift)
        : problems_(problems)
        , octaveShift_(octaveShift) {}

    void run(std::string_view text) {
        // The first pass finds stray characters. The second judges commands, and its checks for
        // bad lengths, notes and leftovers skip text that holds a stray, so one mistake is not
        // reported twice. Both passes share the cap, so a text full of different strays can leave
        // the command faults merely counted.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (!inNotation(text[at])) {
                problems_.report(at, "outside " + std::string(1, text[at]),
                                 [&] { return describe(text[at]) + " is outside the notation"; });
            }
        }
        TrackNotation reader(text, octaveShift_);
        TrackNotation::Command command;
        while (reader.next(command)) {
            judge(reader, command);
        }
        problems_.finish();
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

    void judge(const TrackNotation& reader, const TrackNotation::Command& command) {
        using Kind = TrackNotation::Kind;
        // These views point into command, which run reuses for the next one. They live long enough
        // because report builds the message at once or not at all, and keeps only the finished
        // string.
        const std::string_view text = command.text;
        const std::string_view rest = text.substr(1);
        switch (command.kind) {
        case Kind::Ignored:
            if (allInNotation(text)) {
                problems_.report(command.position, "ignored", [&] {
                    return "\"" + std::string(text) + "\" before the first command is ignored";
                });
            }
            break;
        case Kind::Note:
            judgeNote(command);
            break;
        case Kind::Length:
            if (Note::lengthCodeToTicks(rest) == 0 && allInNotation(rest)) {
                problems_.report(command.position, "length " + std::string(rest),
                                 [&] { return "length \"" + std::string(rest) + "\" is not a note length"; });
            }
            break;
        case Kind::Octave: {
            // numberEnd is the offset in text just past the number: with numberEnd 3 the number is
            // characters 1 and 2, and whatever starts at 3 is left over.
            const std::string_view number = text.substr(1, command.numberEnd - 1);
            if (command.clamped) {
                problems_.report(command.position, "octave out of range", [&] {
                    return "octave \"" + std::string(number) + "\" is out of range (octaves stop at " +
                           std::to_string(Track::OCTAVE_LIMIT) + ")";
                });
            }
            const std::string_view after = text.substr(command.numberEnd);
            if (!after.empty() && allInNotation(after)) {
                problems_.report(reader.positionOf(command, command.numberEnd), "after octave", [&] {
                    return "\"" + std::string(after) + "\" after the octave is ignored";
                });
            }
            break;
        }
        case Kind::OctaveUp:
        case Kind::OctaveDown:
            if (command.clamped) {
                // Shares its kind with the octave command above, so faults of both sorts in a row
                // form one run that keeps the first one's message.
                problems_.report(command.position, "octave out of range", [&] {
                    return "'" + std::string(1, text[0]) + "' takes the octave beyond " +
                           std::to_string(Track::OCTAVE_LIMIT);
                });
            }
            if (!rest.empty() && allInNotation(rest)) {
                problems_.report(reader.positionOf(command, 1), "after step", [&] {
                    return "\"" + std::string(rest) + "\" after '" + std::string(1, text[0]) + "' is ignored";
                });
            }
            break;
        }
    }

    void judgeNote(const TrackNotation::Command& command) {
        const std::string& text = command.text;
        const std::string& length = command.length;
        if (!allInNotation(text) || !allInNotation(length)) {
            return; // the stray character is already reported
        }
        if (length.empty()) {
            problems_.report(command.position, "no length", [&] {
                return "note \"" + text + "\" has no length (no length command before it)";
            });
        } else if (Note::lengthCodeToTicks(length) == 0) {
            // Notes under the same bad length share this kind and fold into a single problem,
            // unless another fault comes between.
            problems_.report(command.position, "bad length " + length, [&] {
                return "note \"" + text + "\" has the length \"" + length + "\", which is not a note length";
            });
        }
        const std::string type = Note::normaliseFlats(command.pitch);
        if (type.find('r') != std::string::npos) {
            return;
        }
        const int value = Note::pitchToValue(type);
        // Returning here matters: a value of -1 in octave 2 would otherwise come out as sample 11
        // and pass the range test.
        if (value < 0) {
            problems_.report(command.position, "no key " + command.pitch, [&] {
                return "note \"" + text + "\" has the pitch \"" + command.pitch + "\", which has no key";
            });
            return;
        }
        // The octave the game plays the note in, shift and limit included.
        const long long sample = value + (static_cast<long long>(command.octave) - 1) * 12;
        // With value 3, octave 9 gives 3 + 8 * 12 = 99 and passes, while value 4 gives 100 and is
        // reported; in octave 0 a value of 11 gives -1. The widening to long long keeps an extreme
        // octave from overflowing.
        if (sample < 0 || sample > 99) {
            problems_.report(command.position, "sample range " + std::to_string(command.octave), [&] {
                return "note \"" + text + "\" in octave " + std::to_string(command.octave) +
                       " is outside the sample range";
            });
        }
    }

    TrackProblems problems_;
    int octaveShift_;
};

void checkTrack(std::vector<ConfigProblem>& problems, const std::string& song, const std::string& key,
                std::string_view text, int octaveShift) {
    // Each track is checked into its own list, so the cap applies per track and not to the
    // document.
    for (ConfigProblem problem : ConfigChecker::checkTrackText(text, octaveShift)) {
        problem.song = song;
        problem.key = key;
        problems.push_back(std::move(problem));
    }
}

// Works on the raw JSON, whose types may still be wrong, so each value is tested before use and
// one of the wrong type is passed over without a report.
void checkSongs(const Json& document, std::vector<ConfigProblem>& problems) {
    const auto settings = document.find("settings");
    const auto songs = document.find("songs");
    std::size_t albumCount = 0;
    // Tells a missing album list from an empty one. Without it, a missing list would count as 0
    // albums and each song's albumId would be reported.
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
        // 12 leaves a remainder of 4 and is reported, 16 passes; zero and negative lengths are not
        // judged here.
        if (const auto baseLength = number("baseLength");
            baseLength && *baseLength > 0 && *baseLength % 8 != 0) {
            problems.push_back(
                {name, path + ".baseLength", std::nullopt,
                 std::string("base length ") + std::to_string(*baseLength) + " is not a multiple of 8"});
        }
        // Album ids start at 1: with 3 albums, 1 to 3 are valid. The lower test is needed since 0
        // is not above the count and would pass.
        if (const auto albumId = number("albumId");
            albumId && albumsKnown && (*albumId < 1 || static_cast<std::size_t>(*albumId) > albumCount)) {
            problems.push_back({name, path + ".albumId", std::nullopt,
                                std::string("album ") + std::to_string(*albumId) +
                                    " does not exist (there are " + std::to_string(albumCount) + " albums)"});
        }
        if (const auto id = number("id")) {
            // emplace keeps the first entry, so a third song with the same id is also reported
            // against the first one's name.
            if (const auto [it, added] = ids.emplace(*id, name); !added) {
                problems.push_back({name, path + ".id", std::nullopt,
                                    std::string("song id ") + std::to_string(*id) + " is also used by \"" +
                                        it->second + "\""});
            }
        }
        // The shift as the game takes it; one that no int holds is reported by the reader.
        const auto shift = number("octaveShift");
        // The range is tested before the cast. A missing or oversized shift becomes 0, so the
        // tracks are still checked, just unshifted.
        const int octaveShift =
            shift && *shift >= std::numeric_limits<int>::min() && *shift <= std::numeric_limits<int>::max()
                ? static_cast<int>(*shift)
                : 0;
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
        // Despite its plural name this key is read as one text, not an array.
        text("backVocalTracks");
        texts("supportMainTracks");
        const auto main = entry.find("mainTrack");
        if (main != entry.end() && main->is_string()) {
            bool anyNote = false;
            TrackNotation reader(main->get_ref<const std::string&>(), octaveShift);
            TrackNotation::Command command;
            while (!anyNote && reader.next(command)) {
                // A pitch starting with 'r' does not count as a note, so a track of rests alone is
                // reported. The search stops at the first real note, and front() relies on a note
                // command having a pitch.
                anyNote = command.kind == TrackNotation::Kind::Note && command.pitch.front() != 'r';
            }
            if (!anyNote) {
                problems.push_back({name, path + ".mainTrack", std::nullopt, "the main track has no notes"});
            }
        }
    }
}

} // namespace

std::vector<ConfigProblem> ConfigChecker::checkTrackText(std::string_view text, int octaveShift) {
    std::vector<ConfigProblem> problems;
    NotationCheck(problems, octaveShift).run(text);
    return problems;
}

std::vector<ConfigProblem> ConfigChecker::checkDocument(const Json& document, std::string_view platform) {
    std::vector<ConfigProblem> problems;
    (void)AppData::readDocument(document, platform, problems);
    if (document.is_object()) {
        checkSongs(document, problems);
        // The cloud backup's base address; optional, since the backup may be off.
        if (const auto backend = document.find("backendBaseUrl");
            backend != document.end() &&
            !(backend->is_string() && !backend->get_ref<const std::string&>().empty())) {
            // Reached when the key is present but is not a non-empty string; JSON null counts as
            // present and is reported by its type.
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
