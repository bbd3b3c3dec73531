/*
 * Turns a parsed MIDI file into one song entry in JSON, with a report of what was changed on the
 * way. Pitched notes are grouped into parts, one part is picked for the melody, and the notes are
 * snapped to a grid of sixteenth-note clock ticks counted from the first note. The melody part's
 * top line then becomes the main track, while its remaining notes join the other parts and are
 * spread over a limited number of accompaniment voices. A writer turns the finished voices into
 * notation text, padded to one common length. The order matters: tempo and length are checked
 * before the grid is laid, and the melody is taken before the accompaniment is spread, because
 * taking it adds notes to the accompaniment.
 */
#include "app/keyrush-tool/MidiImport.hpp"

#include "game/music/Note.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace keyrush::midi {

namespace {

using Json = nlohmann::ordered_json;

// Counted from 0, as in the MIDI bytes; the report and error texts call the same channel 10.
constexpr int DRUM_CHANNEL = 9;
// Makes one clock tick a sixteenth note. Every grid position and length below is in this unit, so
// a whole note is 16 ticks.
constexpr int CLOCK_TICKS_PER_QUARTER = 4;
// The lowest and highest pitches that have a sample number (0 to 99) in octave terms.
constexpr int LOWEST_PITCH = 24;
// The range from 24 to 123 holds 100 pitches. It spans more than an octave, so a note moved by
// twelves from outside always lands within it.
constexpr int HIGHEST_PITCH = 123;
constexpr double LONGEST_SONG_MINUTES = 60;
// Compared with the song tempo at base length 16, where 4000 corresponds to roughly 2300 quarter
// notes per minute.
constexpr int MAX_SONG_TEMPO = 4000;
// The desktop clock divides a minute by tempo times this for a tick at base length 8.
constexpr double DESKTOP_TICK_DIVISOR = 4.6;

// The notation's lengths in clock ticks, longest first, with their codes.
constexpr std::array<std::pair<int, const char*>, 9> LENGTHS{
    {{24, "1."}, {16, "1"}, {12, "2."}, {8, "2"}, {6, "4."}, {4, "4"}, {3, "8."}, {2, "8"}, {1, "16"}}};

// Indexed by pitch modulo 12. Black keys are spelled only as sharps, with a plus sign.
const char* const PITCH_NAMES[12] = {"c", "c+", "d", "d+", "e", "f", "f+", "g", "g+", "a", "a+", "b"};

// The pattern must take exactly one double. Text beyond 63 characters is cut off by snprintf
// rather than overrunning the buffer.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The candidates for the melody, without their drum notes. The number is what the user sees and
// types; it is not the index in Parts, which skips parts without notes.
struct Part {
    int number = 0; // from 1: the track's number, or in a format 0 file the channel's
    std::string name;
    std::vector<MidiNote> notes;
    // How many of the part's top notes lie between MELODY_LOWEST and MELODY_HIGHEST; the automatic
    // melody choice compares this figure.
    int inMelodyRange = 0;

    [[nodiscard]] std::string label() const {
        std::string text = std::to_string(number);
        if (!name.empty()) {
            text += " \"" + name + "\"";
        }
        return text;
    }
};

struct Parts {
    std::vector<Part> parts;
    std::string kind; // "track" or "channel"
    int drumNotes = 0;
    std::vector<int> silentTracks;
};

// A format 0 file has one track, so its notes are divided by channel; otherwise a part is a track.
// Drum notes are counted and left out in both cases, and a part exists only if a pitched note
// remains. Parts made from channels have no name.
Parts partsOf(const MidiFile& file) {
    Parts result;
    result.kind = file.format == 0 ? "channel" : "track";
    if (file.format == 0) {
        std::map<int, Part> byChannel;
        for (const MidiNote& note : file.tracks.front().notes) {
            if (note.channel == DRUM_CHANNEL) {
                ++result.drumNotes;
                continue;
            }
            // The map creates the part on the channel's first note and keeps the channels in
            // ascending order, which later decides ties in the melody choice.
            Part& part = byChannel[note.channel];
            part.number = note.channel + 1;
            part.notes.push_back(note);
        }
        for (auto& [channel, part] : byChannel) {
            result.parts.push_back(std::move(part));
        }
    } else {
        for (std::size_t index = 0; index < file.tracks.size(); ++index) {
            const MidiTrack& track = file.tracks[index];
            // The number comes from the position in the file, so a silent track still uses up its
            // number: if track 1 has only tempo data, the first part is number 2.
            Part part{static_cast<int>(index) + 1, track.name, {}, 0};
            for (const MidiNote& note : track.notes) {
                if (note.channel == DRUM_CHANNEL) {
                    ++result.drumNotes;
                } else {
                    part.notes.push_back(note);
                }
            }
            if (part.notes.empty()) {
                result.silentTracks.push_back(part.number);
            } else {
                result.parts.push_back(std::move(part));
            }
        }
    }
    // Only the notes on top of the part count: a chord track's many chord notes do not make a melody.
    for (Part& part : result.parts) {
        // The smallest value makes the first onset count whatever its tick. After that a top note
        // counts only if the previously counted one has ended or is lower: with pitch 72 held from
        // 0 to 960, a 60 at 480 is skipped but a 76 at 480 counts.
        std::int64_t heldUntil = std::numeric_limits<std::int64_t>::min();
        int heldPitch = -1;
        for (std::size_t at = 0; at < part.notes.size();) {
            std::size_t top = at;
            // Moves to the last note of the onset, which is the highest because the reader sorts
            // by start and then pitch.
            while (top + 1 < part.notes.size() && part.notes[top + 1].start == part.notes[at].start) {
                ++top;
            }
            const MidiNote& note = part.notes[top]; // sorted by pitch within an onset
            if (note.start >= heldUntil || note.pitch > heldPitch) {
                heldUntil = note.end;
                heldPitch = note.pitch;
                part.inMelodyRange += note.pitch >= MELODY_LOWEST && note.pitch <= MELODY_HIGHEST ? 1 : 0;
            }
            at = top + 1;
        }
    }
    return result;
}

// Changes only the ASCII letters, so names with accented letters match only when those bytes are
// equal.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Returns an index into parts.parts, not a part number. An explicit choice is honoured even if the
// part has nothing in the melody range; only "auto" demands at least one such note. The automatic
// branch reads the first part, so the caller must have ruled out an empty list.
std::size_t chooseMelody(const Parts& parts, const MidiFile& file, const std::string& wanted) {
    if (wanted != "auto") {
        int number = 0;
        // Up to five digits are read as a number, which keeps std::stoi within an int. A track
        // whose name is such a number can therefore be chosen only by its position.
        const bool numeric =
            !wanted.empty() && wanted.size() < 6 &&
            std::all_of(wanted.begin(), wanted.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (numeric) {
            number = std::stoi(wanted);
        }
        // When several parts share a name, the first one wins.
        for (std::size_t index = 0; index < parts.parts.size(); ++index) {
            const Part& part = parts.parts[index];
            if ((numeric && part.number == number) || (!numeric && lower(part.name) == lower(wanted))) {
                return index;
            }
        }
        // The parts leave out tracks without pitched notes, so the file's own list is searched
        // too, to tell a track that exists but cannot be used from one that does not exist.
        if (file.format == 1) {
            for (std::size_t index = 0; index < file.tracks.size(); ++index) {
                if ((numeric && static_cast<int>(index) + 1 == number) ||
                    (!numeric && lower(file.tracks[index].name) == lower(wanted))) {
                    throw MidiError("track " + std::to_string(index + 1) + " (--melody " + wanted +
                                    ") has no notes");
                }
            }
        }
        throw MidiError("no " + parts.kind + " is " + (numeric ? "numbered " : "named ") + wanted +
                        " (--melody takes a " + parts.kind + "'s number from 1 or its name)");
    }
    std::size_t best = 0;
    for (std::size_t index = 1; index < parts.parts.size(); ++index) {
        // The strict comparison keeps the earlier part on a tie.
        if (parts.parts[index].inMelodyRange > parts.parts[best].inMelodyRange) {
            best = index;
        }
    }
    if (parts.parts[best].inMelodyRange == 0) {
        throw MidiError("no " + parts.kind + " has notes in the melody range (MIDI pitches " +
                        std::to_string(MELODY_LOWEST) + " to " + std::to_string(MELODY_HIGHEST) +
                        "); name one with --melody");
    }
    return best;
}

// One voice: notes that never overlap, by start.
using Voice = std::vector<GridNote>;

// The highest sounding note of the melody part becomes the main voice; the rest of the part
// goes to the accompaniment.
Voice takeMelody(std::vector<GridNote>& part, std::vector<GridNote>& rest) {
    // Works through the onsets in order and looks only at the last melody note, since the voice
    // holds one note at a time. Notes not taken are appended to the accompaniment out of order;
    // spreadOverVoices sorts them again.
    Voice melody;
    std::size_t at = 0;
    while (at < part.size()) {
        std::size_t groupEnd = at;
        while (groupEnd < part.size() && part[groupEnd].start == part[at].start) {
            ++groupEnd;
        }
        // Notes are sorted from high to low within an onset.
        const GridNote& top = part[at];
        // A higher melody note that is still sounding hides the new onset, so the whole group goes
        // to the accompaniment. With pitch 60 held from 0 to 8, a 55 at 4 is passed on, but a 64
        // at 4 takes over and the 60 now ends at 4. A repeat of the held pitch takes over as well.
        const bool underHeldNote =
            !melody.empty() && melody.back().end > top.start && melody.back().pitch > top.pitch;
        std::size_t first = at;
        if (!underHeldNote) {
            if (!melody.empty() && melody.back().end > top.start) {
                // Keeps the voice free of overlaps, which VoiceWriter needs. Onsets differ between
                // groups, so the cut note keeps at least one tick.
                melody.back().end = top.start;
            }
            melody.push_back(top);
            first = at + 1;
        }
        for (std::size_t index = first; index < groupEnd; ++index) {
            rest.push_back(part[index]);
        }
        at = groupEnd;
    }
    return melody;
}

// Tallies for the report: chord notes that found no voice, notes cut to free their voice, and
// notes left out because the same pitch already starts at that tick.
struct VoiceCounts {
    int dropped = 0;
    int shortened = 0;
    int doubled = 0;
};

// Spreads notes over at most `count` voices, one note at a time in each: a free voice near
// the note's pitch, else the voice whose note started earliest is cut short; a chord with
// more notes than voices loses its inner notes.
std::vector<Voice> spreadOverVoices(std::vector<GridNote> notes, std::size_t count, const Voice& melody,
                                    VoiceCounts& counts) {
    std::vector<Voice> voices(count);
    // Start and pitch of the melody's notes, so that the accompaniment does not strike the same
    // key at the same moment as the main track.
    std::set<std::pair<int, int>> melodyOnsets;
    for (const GridNote& note : melody) {
        melodyOnsets.insert({note.start, note.pitch});
    }
    // The input is the other parts' notes followed by the melody part's leftovers, so it must be
    // put in order before it can be read onset by onset.
    std::stable_sort(notes.begin(), notes.end(), [](const GridNote& a, const GridNote& b) {
        return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
    });
    std::size_t at = 0;
    while (at < notes.size()) {
        std::size_t groupEnd = at;
        while (groupEnd < notes.size() && notes[groupEnd].start == notes[at].start) {
            ++groupEnd;
        }
        // The bass first, then from the top down.
        std::vector<GridNote> group(notes.begin() + static_cast<std::ptrdiff_t>(at),
                                    notes.begin() + static_cast<std::ptrdiff_t>(groupEnd));
        // Brings the last, lowest note to the front and keeps the order of the rest: 76, 72, 67,
        // 60 becomes 60, 76, 72, 67. With two free voices the 60 and 76 are placed and the 72 and
        // 67 are the ones that may be lost.
        std::rotate(group.rbegin(), group.rbegin() + 1, group.rend());
        std::set<int> pitchesHere;
        for (const GridNote& note : group) {
            if (melodyOnsets.count({note.start, note.pitch}) != 0 || !pitchesHere.insert(note.pitch).second) {
                ++counts.doubled;
                continue;
            }
            Voice* chosen = nullptr;
            int bestCost = std::numeric_limits<int>::max();
            for (Voice& voice : voices) {
                if (!voice.empty() && voice.back().end > note.start) {
                    continue;
                }
                // An unused voice costs as much as a leap of an octave. A free voice whose last
                // note is less than 12 semitones away is thus reused, while a wider leap opens a
                // new voice if one is left. On equal cost the first voice wins.
                const int cost = voice.empty() ? 12 : std::abs(voice.back().pitch - note.pitch);
                if (cost < bestCost) {
                    bestCost = cost;
                    chosen = &voice;
                }
            }
            if (chosen == nullptr) {
                for (Voice& voice : voices) {
                    // Getting here means no voice is empty, so back() is valid. Voices whose last
                    // note starts on this very onset are passed over: they hold notes of the same
                    // chord, and cutting them would leave a length of zero.
                    if (voice.back().start < note.start &&
                        (chosen == nullptr || voice.back().start < chosen->back().start)) {
                        chosen = &voice;
                    }
                }
                // Happens when the chord already occupies all voices, and for every note when
                // there are no voices at all.
                if (chosen == nullptr) {
                    ++counts.dropped;
                    continue;
                }
                chosen->back().end = note.start;
                ++counts.shortened;
            }
            chosen->push_back(note);
        }
        at = groupEnd;
    }
    // Must come before the sort, whose mean divides by the number of notes in the voice.
    std::erase_if(voices, [](const Voice& voice) { return voice.empty(); });
    // The voice with the lowest notes on average comes first: it is the secondary track.
    std::stable_sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) {
        const auto mean = [](const Voice& voice) {
            double sum = 0;
            for (const GridNote& note : voice) {
                sum += note.pitch;
            }
            return sum / static_cast<double>(voice.size());
        };
        return mean(a) < mean(b);
    });
    return voices;
}

// One written note or rest before its length is decided on.
struct Written {
    int pitch = -1; // −1 for a rest
    // An index into LENGTHS, not a number of ticks.
    int lengthIndex = 0;
};

// Writes a voice in the notation, padded with rests to `songLength` clock ticks, choosing
// the "l" commands so that the fewest characters are written for the lengths.
class VoiceWriter {
public:
    // Holds a reference, so one writer used for several voices adds up their shortened notes, and
    // the counter must outlive the writer.
    explicit VoiceWriter(int& shortenedNotes)
        : shortenedNotes_(shortenedNotes) {}

    // Needs notes in order without overlaps, and a songLength not below the last note's end. A
    // note whose length has no code gets the longest one that fits, and the remainder joins the
    // next gap. For example, a note from 0 to 5 followed by one at 6 is written as 4 ticks, and
    // the leftover tick plus the gap of 1 become a single eighth rest.
    std::string write(const Voice& voice, int songLength) {
        std::vector<Written> items;
        int at = 0;
        int rest = 0; // silence not yet written, so that one rest serves a gap however it arose
        for (const GridNote& note : voice) {
            addRest(items, rest + note.start - at);
            const int length = note.end - note.start;
            const std::size_t index = longestWithin(length);
            items.push_back(Written{note.pitch, static_cast<int>(index)});
            if (LENGTHS[index].first != length) {
                ++shortenedNotes_;
            }
            rest = length - LENGTHS[index].first;
            at = note.end;
        }
        addRest(items, rest + songLength - at);
        return render(items);
    }

private:
    // LENGTHS runs from longest to shortest, so the first entry that fits is the longest. It ends
    // with 1 tick, so any positive length finds a match.
    static std::size_t longestWithin(int length) {
        for (std::size_t index = 0; index < LENGTHS.size(); ++index) {
            if (LENGTHS[index].first <= length) {
                return index;
            }
        }
        return LENGTHS.size() - 1;
    }

    // Takes the longest rest that fits until nothing is left: 30 ticks become 24 and 6, 7 become 6
    // and 1. A length of zero or less adds nothing.
    static void addRest(std::vector<Written>& items, int length) {
        while (length > 0) {
            const std::size_t index = longestWithin(length);
            items.push_back(Written{-1, static_cast<int>(index)});
            length -= LENGTHS[index].first;
        }
    }

    // Characters a length costs under a base length: nothing when it is the base, a dot
    // when it is the base dotted, else its code.
    static bool isDottedBase(std::size_t code, std::size_t base) {
        // The bounds test comes first because the state for no base length is one past the end of
        // LENGTHS.
        return base < LENGTHS.size() &&
               std::string(LENGTHS[code].second) == std::string(LENGTHS[base].second) + ".";
    }

    static int cost(std::size_t code, std::size_t base) {
        if (code == base) {
            return 0;
        }
        return isDottedBase(code, base) ? 1 : static_cast<int>(std::string(LENGTHS[code].second).size());
    }

    // Finds the cheapest placement of "l" commands by dynamic programming: a forward pass computes
    // the lowest cost for each base length after each item, a backward pass recovers the choices,
    // and a last pass writes the text. Octave commands are left out of the cost, as they are the
    // same whatever the base length.
    static std::string render(const std::vector<Written>& items) {
        constexpr std::size_t states = LENGTHS.size() + 1; // the last: no base length yet
        // Half the maximum leaves room to add a cost without overflowing.
        constexpr int never = std::numeric_limits<int>::max() / 2;
        const std::size_t count = items.size();
        // best[i][s]: fewest characters for the first i items ending with base length s.
        std::vector<std::array<int, states>> best(count + 1);
        // For each state, the base length before the item on the cheapest way there; the backward
        // pass follows these.
        std::vector<std::array<std::uint8_t, states>> from(count + 1);
        best[0].fill(never);
        best[0][states - 1] = 0;
        for (std::size_t i = 0; i < count; ++i) {
            best[i + 1].fill(never);
            const auto code = static_cast<std::size_t>(items[i].lengthIndex);
            for (std::size_t previous = 0; previous < states; ++previous) {
                if (best[i][previous] >= never) {
                    continue;
                }
                for (std::size_t next = 0; next < states; ++next) {
                    // Once a base length is set it can be replaced but not unset. This also
                    // ensures that the change cost below never looks up LENGTHS with the extra
                    // state.
                    if (next == states - 1 && previous != states - 1) {
                        continue;
                    }
                    // An "l" command costs its letter, its code and the space after it. Five
                    // eighth notes cost 5 characters with no base length but 3 with "l8", so the
                    // command is written.
                    const int change =
                        next == previous ? 0 : 2 + static_cast<int>(std::string(LENGTHS[next].second).size());
                    const int total = best[i][previous] + change + cost(code, next);
                    if (total < best[i + 1][next]) {
                        best[i + 1][next] = total;
                        from[i + 1][next] = static_cast<std::uint8_t>(previous);
                    }
                }
            }
        }
        // base[i + 1] is the base length in force for items[i]; the offset matches best and from.
        std::vector<std::size_t> base(count + 1, states - 1);
        std::size_t state = 0;
        // On a tie the lower index wins, and having no base length comes last. Three eighths cost
        // 3 characters either way and are written with "l8".
        for (std::size_t s = 1; s < states; ++s) {
            if (best[count][s] < best[count][state]) {
                state = s;
            }
        }
        for (std::size_t i = count; i > 0; --i) {
            base[i] = state;
            state = from[i][state];
        }
        std::ostringstream text;
        // Marks that no octave is set yet, so each track opens its first note with an "o" command
        // and can be read by itself.
        int octave = std::numeric_limits<int>::min();
        std::size_t current = states - 1;
        bool first = true;
        const auto token = [&text, &first](const std::string& word) {
            if (!first) {
                text << ' ';
            }
            text << word;
            first = false;
        };
        for (std::size_t i = 0; i < count; ++i) {
            const Written& item = items[i];
            const auto code = static_cast<std::size_t>(item.lengthIndex);
            if (base[i + 1] != current) {
                current = base[i + 1];
                token(std::string("l") + LENGTHS[current].second);
            }
            std::string word;
            if (item.pitch < 0) {
                word = "r";
            } else {
                // MIDI pitch 60 gives octave 4 and the name "c".
                const int noteOctave = item.pitch / 12 - 1;
                // The test for an unset octave must come first, since subtracting the smallest int
                // would overflow. A step of one octave takes a single character; a wider jump
                // names the octave. Rests leave the octave as it is.
                if (octave != std::numeric_limits<int>::min() && std::abs(noteOctave - octave) == 1) {
                    token(noteOctave > octave ? ">" : "<");
                } else if (noteOctave != octave) {
                    token("o" + std::to_string(noteOctave));
                }
                octave = noteOctave;
                word = PITCH_NAMES[item.pitch % 12];
            }
            // A length equal to the base is left out. Under "l8" an eighth is "c", a dotted eighth
            // "c." and a quarter "c4".
            if (code != current) {
                word += isDottedBase(code, current) ? std::string(".") : std::string(LENGTHS[code].second);
            }
            token(word);
        }
        return text.str();
    }

    int& shortenedNotes_;
};

// Builds a camel-case key from ASCII letters and digits: "Moon river 2" becomes "moonRiver2".
// Other bytes are dropped and capitalise a letter that follows, except before the first character
// kept.
std::string slugOf(const std::string& name) {
    std::string slug;
    bool upper = false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            upper = !slug.empty();
            continue;
        }
        char next = c;
        if (slug.empty() && letter) {
            next = lower(std::string(1, c)).front();
        } else if (upper && c >= 'a' && c <= 'z') {
            next = static_cast<char>(c - 'a' + 'A');
        }
        slug.push_back(next);
        upper = false;
    }
    return slug.empty() ? "song" : slug;
}

std::string quarterText(double quarters) {
    return format("%.3g", quarters) + " of a quarter note";
}

} // namespace

// Snaps the notes to a grid with one point per eighth (base length 8) or per sixteenth (16) and
// records what that costs, so that losesLess can compare two grids. The origin must not lie after
// any note's start, so that positions begin at 0.
Quantisation quantise(const std::vector<PartNote>& notes, int ticksPerQuarter, std::int64_t origin,
                      int baseLength) {
    Quantisation result;
    result.baseLength = baseLength;
    const int step = 16 / baseLength; // clock ticks per grid point
    // At 480 ticks per quarter and base length 8 a grid step is 240 file ticks. A note 350 ticks
    // after the origin is 1.46 steps in, rounds to 1 and lands on clock tick 2.
    const double ticksPerStep = static_cast<double>(ticksPerQuarter) * step / CLOCK_TICKS_PER_QUARTER;
    const auto snap = [&](std::int64_t tick) {
        return static_cast<std::int64_t>(std::llround(static_cast<double>(tick - origin) / ticksPerStep)) *
               step;
    };
    // A part's onsets by grid point, to tell merged onsets and doubled pitches.
    std::map<std::pair<int, std::int64_t>, std::set<std::int64_t>> onsets;
    // Part, grid start and pitch of the notes kept. The part belongs to the key, so equal notes of
    // different parts both survive here; spreadOverVoices removes such doubles later.
    std::set<std::tuple<int, std::int64_t, int>> pitches;
    for (const PartNote& note : notes) {
        const std::int64_t start = snap(note.start);
        // A note too short for the grid still lasts one step, so no note ends up with zero length.
        std::int64_t end = std::max(snap(note.end), start + step);
        // Measured in quarter notes and on the start only; a moved end is not counted. The small
        // threshold below keeps rounding in the division from counting as a shift.
        const double shift = std::fabs(static_cast<double>(start) / CLOCK_TICKS_PER_QUARTER -
                                       static_cast<double>(note.start - origin) / ticksPerQuarter);
        if (shift > 1e-9) {
            ++result.shiftedNotes;
            result.totalShift += shift;
            result.largestShift = std::max(result.largestShift, shift);
        }
        // A second note of one onset makes a chord; a second onset on one grid point is a merge.
        auto& onsetsHere = onsets[{note.part, start}];
        // Three different onsets on one grid point count as two merges, while the notes of one
        // chord share their original start and count as none.
        if (onsetsHere.insert(note.start).second && onsetsHere.size() > 1) {
            ++result.mergedOnsets;
        }
        // The first note stays with its own length. A dropped note has already been counted in the
        // shift figures above.
        if (!pitches.insert({note.part, start, note.pitch}).second) {
            ++result.duplicatesDropped;
            continue;
        }
        end = std::min<std::int64_t>(end, std::numeric_limits<int>::max());
        result.notes.push_back(
            GridNote{static_cast<int>(start), static_cast<int>(end), note.pitch, note.part});
    }
    // Puts the highest note first in its onset, the order takeMelody reads; the file's notes come
    // lowest first.
    std::stable_sort(result.notes.begin(), result.notes.end(), [](const GridNote& a, const GridNote& b) {
        return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
    });
    return result;
}

// Compares lost onsets and notes first, then the total shift, and finally prefers the smaller base
// length, so music that fits both grids equally well gets eighths.
bool losesLess(const Quantisation& a, const Quantisation& b) {
    if (a.mergedOnsets + a.duplicatesDropped != b.mergedOnsets + b.duplicatesDropped) {
        return a.mergedOnsets + a.duplicatesDropped < b.mergedOnsets + b.duplicatesDropped;
    }
    if (std::fabs(a.totalShift - b.totalShift) > 1e-6) {
        return a.totalShift < b.totalShift;
    }
    return a.baseLength < b.baseLength;
}

int songTempoFor(int microsecondsPerQuarter, int baseLength) {
    // A clock tick lasts 60000 / tempo / (4.6 × 8 / baseLength) ms; a sixteenth of the file
    // lasts microsecondsPerQuarter / 4000 ms.
    const double k = 8.0 / baseLength;
    // At 500000 microseconds per quarter, base length 8 gives 240000000 / 2300000 = 104.3, rounded
    // to 104, and base length 16 gives 209. The rounding makes the song play slightly off the
    // file's tempo, which the report shows.
    return static_cast<int>(
        std::lround(60000.0 * 4000.0 / (microsecondsPerQuarter * DESKTOP_TICK_DIVISOR * k)));
}

// Runs the whole import and throws MidiError for music it cannot use: no pitched notes, no
// matching melody part, or an absurd tempo or length. Everything lost or altered is counted and
// added to the report as text.
ImportResult importSong(const MidiFile& file, const ImportOptions& options) {
    ImportResult result;
    auto& report = result.report;
    const Parts parts = partsOf(file);
    report.push_back("format " + std::to_string(file.format) + ", " + std::to_string(file.ticksPerQuarter) +
                     " ticks per quarter note, " + std::to_string(file.tracks.size()) + " tracks");
    // Must come before chooseMelody, which reads the first part without checking.
    if (parts.parts.empty()) {
        throw MidiError(parts.drumNotes > 0 ? "the file has only drum notes (channel 10), no pitched notes"
                                            : "the file has no notes");
    }
    for (const Part& part : parts.parts) {
        report.push_back(parts.kind + " " + part.label() + ": " + std::to_string(part.notes.size()) +
                         " notes, " + std::to_string(part.inMelodyRange) + " on top in the melody range");
    }
    const std::size_t melodyIndex = chooseMelody(parts, file, options.melody);
    const Part& melodyPart = parts.parts[melodyIndex];
    result.melodyPart = melodyPart.number;
    report.push_back("melody: " + parts.kind + " " + melodyPart.label() +
                     (options.melody == "auto" ? ", the one with most notes in the melody range" : "") +
                     ", its highest voice");
    if (parts.drumNotes > 0) {
        report.push_back("dropped " + std::to_string(parts.drumNotes) + " drum notes (channel 10)");
    }
    if (file.readNotes.restruckNotes > 0) {
        report.push_back("ended " + std::to_string(file.readNotes.restruckNotes) +
                         " notes where their pitch was struck again");
    }
    if (file.readNotes.unendedNotes > 0) {
        report.push_back("ended " + std::to_string(file.readNotes.unendedNotes) +
                         " notes without a note-off at their track's end");
    }

    std::vector<PartNote> notes;
    // The earliest pitched note becomes position 0. Drum notes play no part in this, so a drum
    // introduction is removed like silence.
    std::int64_t origin = std::numeric_limits<std::int64_t>::max();
    for (std::size_t index = 0; index < parts.parts.size(); ++index) {
        for (const MidiNote& note : parts.parts[index].notes) {
            notes.push_back(PartNote{note.start, note.end, note.pitch, static_cast<int>(index)});
            origin = std::min(origin, note.start);
        }
    }

    // The tempo in force at the first note.
    int micros = 500000;
    int changes = 0;
    for (const TempoChange& change : file.tempos) {
        // Relies on the changes being sorted by tick: the last one at or before the first note
        // wins. Later ones are counted only if they differ from that tempo, so a return to it adds
        // nothing.
        if (change.tick <= origin) {
            micros = change.microsecondsPerQuarter;
        } else if (change.microsecondsPerQuarter != micros) {
            ++changes;
        }
    }
    // With quarter taps the file's quarter note is written as an eighth: the notation's
    // quarter lasts two of the file's.
    const int scale = options.quarterTaps ? 2 : 1;
    // Doubling both the ticks per quarter and, below, the microseconds per quarter leaves the
    // duration of a file tick unchanged; only the written note values are halved.
    const int ticksPerQuarter = file.ticksPerQuarter * scale;
    if (options.quarterTaps) {
        // Checked before the doubling, which would otherwise overflow the int.
        if (micros > std::numeric_limits<int>::max() / 2) {
            throw MidiError("the file's tempo is too slow to write its quarter notes as taps");
        }
        micros *= 2;
        report.push_back("quarter taps: every length written half as long, at half the tempo");
    }
    const double quarterMs = micros / 1000.0;
    // Checked before anything is laid out: with the length limit below it keeps every
    // position of the song well within an int.
    if (songTempoFor(micros, 8) < 1 || songTempoFor(micros, 16) > MAX_SONG_TEMPO) {
        throw MidiError("the file's tempo of " + format("%.1f", 60000.0 * scale / quarterMs) +
                        " quarter notes per minute is absurd");
    }
    std::int64_t lastTick = origin;
    for (const PartNote& note : notes) {
        lastTick = std::max(lastTick, note.end);
    }
    const double minutes = static_cast<double>(lastTick - origin) / ticksPerQuarter * quarterMs / 60000.0;
    if (minutes > LONGEST_SONG_MINUTES) {
        throw MidiError("the music lasts " + format("%.0f", minutes) +
                        " minutes, an absurd length for a song (at most " +
                        format("%.0f", LONGEST_SONG_MINUTES) + ")");
    }

    std::vector<Quantisation> candidates;
    for (const int baseLength : {8, 16}) {
        // A base length set in the options leaves a single candidate, and the report then has no
        // other grid to compare with.
        if (!options.baseLength || *options.baseLength == baseLength) {
            candidates.push_back(quantise(notes, ticksPerQuarter, origin, baseLength));
        }
    }
    const auto chosen = std::min_element(candidates.begin(), candidates.end(), losesLess);
    Quantisation grid = *chosen;
    result.baseLength = grid.baseLength;
    const std::string gridName = grid.baseLength == 8 ? "eighths" : "sixteenths";
    std::string gridLine = "grid: " + gridName + " (base length " + std::to_string(grid.baseLength) + ")";
    if (candidates.size() > 1) {
        const Quantisation& other = candidates[chosen == candidates.begin() ? 1 : 0];
        gridLine += "; " + std::string(other.baseLength == 8 ? "eighths" : "sixteenths") + " would merge " +
                    std::to_string(other.mergedOnsets + other.duplicatesDropped) + " onsets and shift " +
                    std::to_string(other.shiftedNotes) + " notes";
    }
    report.push_back(gridLine);
    if (grid.shiftedNotes > 0) {
        report.push_back("shifted " + std::to_string(grid.shiftedNotes) +
                         " notes onto the grid, the largest by " + quarterText(grid.largestShift) + " (" +
                         format("%.0f", grid.largestShift * quarterMs) + " ms)");
    } else {
        report.push_back("no note shifted");
    }
    if (grid.mergedOnsets > 0) {
        report.push_back("merged " + std::to_string(grid.mergedOnsets) +
                         " onsets of a track with another on the same grid point");
    }
    if (grid.duplicatesDropped > 0) {
        report.push_back("dropped " + std::to_string(grid.duplicatesDropped) +
                         " notes that fell on a note of the same pitch and track");
    }
    if (origin > 0) {
        report.push_back("removed " +
                         format("%.0f", static_cast<double>(origin) / ticksPerQuarter * quarterMs) +
                         " ms of silence before the first note");
    }

    // Into the sample range by whole octaves.
    int transposed = 0;
    for (GridNote& note : grid.notes) {
        const int before = note.pitch;
        // Pitch 21 becomes 33 and 127 becomes 115. Whole octaves keep the note's name.
        while (note.pitch < LOWEST_PITCH) {
            note.pitch += 12;
        }
        while (note.pitch > HIGHEST_PITCH) {
            note.pitch -= 12;
        }
        transposed += note.pitch != before ? 1 : 0;
    }
    if (transposed > 0) {
        report.push_back("moved " + std::to_string(transposed) +
                         " notes by whole octaves into the sample range");
    }

    std::vector<GridNote> melodyNotes;
    std::vector<GridNote> others;
    for (const GridNote& note : grid.notes) {
        (note.part == static_cast<int>(melodyIndex) ? melodyNotes : others).push_back(note);
    }
    // Appends the melody part's unused notes to others, so it has to run before the accompaniment
    // is spread.
    const Voice melody = takeMelody(melodyNotes, others);
    VoiceCounts counts;
    // The main track takes one of the allowed voices. The lower bound of 0 keeps a negative result
    // from turning into a huge unsigned count.
    const std::size_t accompaniment = static_cast<std::size_t>(std::max(0, options.maxVoices - 1));
    const std::vector<Voice> voices = spreadOverVoices(others, accompaniment, melody, counts);
    report.push_back("voices: the main track and " + std::to_string(voices.size()) + " accompaniment track" +
                     (voices.size() == 1 ? "" : "s") + " (--max-voices " + std::to_string(options.maxVoices) +
                     ")");
    if (counts.dropped > 0) {
        report.push_back("dropped " + std::to_string(counts.dropped) + " chord notes beyond " +
                         std::to_string(accompaniment) + " accompaniment voices");
    }
    if (counts.shortened > 0) {
        report.push_back("cut " + std::to_string(counts.shortened) +
                         " accompaniment notes short where the next note needed their voice");
    }
    if (counts.doubled > 0) {
        report.push_back("merged " + std::to_string(counts.doubled) +
                         " notes doubling another of the same pitch and onset");
    }

    // The song ends with the last note, rounded up to a whole bar of the first time signature.
    int songLength = 0;
    for (const GridNote& note : melody) {
        songLength = std::max(songLength, note.end);
    }
    for (const Voice& voice : voices) {
        // The last note of a voice ends latest because its notes do not overlap, and
        // spreadOverVoices returns no empty voices.
        songLength = std::max(songLength, voice.back().end);
    }
    // A bar of 4/4 in clock ticks, halved with quarter taps; it stands unless the signature gives
    // a whole number of ticks.
    int bar = 16 / scale;
    if (!file.timeSignatures.empty()) {
        const TimeSignature& signature = file.timeSignatures.front();
        // 3/4 gives 48 / 4 = 12 ticks, or 6 with quarter taps. 5/16 with quarter taps would be 2.5
        // ticks, so the default bar is kept.
        if ((16 * signature.numerator) % (signature.denominator * scale) == 0) {
            bar = 16 * signature.numerator / signature.denominator / scale;
        }
    }
    const int step = 16 / grid.baseLength;
    // The song's end must fall on the grid. A 3/16 bar of 3 ticks does not fit steps of 2, so the
    // length is rounded up to a grid step instead. The test for zero also protects the division
    // below.
    if (bar % step != 0 || bar <= 0) {
        bar = step;
    }
    // Integer division rounds up to a whole bar: 37 ticks with a bar of 16 become 48, while 32
    // stay 32.
    songLength = (songLength + bar - 1) / bar * bar;

    int shortened = 0;
    // One writer serves all the tracks, so the count covers the whole song and is complete only
    // after the last write.
    VoiceWriter writer(shortened);
    Json entry;
    entry["name"] = !options.name.empty()               ? options.name
                    : !file.tracks.front().name.empty() ? file.tracks.front().name
                                                        : std::string("Imported Song");
    entry["artist"] = options.artist;
    entry["id"] = options.id;
    const int tempo = songTempoFor(micros, grid.baseLength);
    result.tempo = tempo;
    entry["tempo"] = tempo;
    entry["speedUpMultiplier"] = 1.05;
    entry["baseLength"] = grid.baseLength;
    entry["octaveShift"] = 0;
    entry["albumId"] = options.albumId;
    entry["backTrackVolumeAdjust"] = 0.7;
    entry["price"] = Json::array({Json{{"currency", "coins"}, {"value", 0}}});
    entry["allowParallelTiles"] = false;
    entry["mainTrack"] = writer.write(melody, songLength);
    // The first voice is the one with the lowest average pitch. Without accompaniment this key is
    // absent, whereas otherTracks is then written as an empty array.
    if (!voices.empty()) {
        entry["secondaryTrack"] = writer.write(voices.front(), songLength);
    }
    Json otherTracks = Json::array();
    for (std::size_t index = 1; index < voices.size(); ++index) {
        otherTracks.push_back(writer.write(voices[index], songLength));
    }
    entry["otherTracks"] = otherTracks;
    if (shortened > 0) {
        report.push_back("wrote " + std::to_string(shortened) +
                         " notes shorter, to a length the notation has (the rest of each is a rest)");
    }

    // Reverses songTempoFor using the rounded tempo, with 4 clock ticks to a quarter. Tempo 104 at
    // base length 8 gives about 501.7 ms, so a file at 120 quarter notes per minute plays at
    // 119.60.
    const double playedQuarterMs = 60000.0 / tempo / (DESKTOP_TICK_DIVISOR * 8.0 / grid.baseLength) * 4.0;
    // Multiplying by scale turns the written quarters back into the file's own, so both figures
    // can be compared with the source.
    report.push_back("tempo: " + format("%.2f", 60000.0 * scale / quarterMs) +
                     " quarter notes per minute, song tempo " + std::to_string(tempo) + " at base length " +
                     std::to_string(grid.baseLength) + " (plays at " +
                     format("%.2f", 60000.0 * scale / playedQuarterMs) + ")");
    if (changes > 0) {
        report.push_back("the tempo changes " + std::to_string(changes) +
                         (changes == 1 ? " time" : " times") +
                         " later in the file; the first tempo is used throughout");
    }
    report.push_back("length: " + std::to_string(songLength) + " sixteenths, " +
                     format("%.1f", songLength * playedQuarterMs / 4.0 / 1000.0) + " s");
    // An object with a single key, derived from the chosen name, that holds the whole entry.
    result.entry = Json{{slugOf(entry["name"].get<std::string>()), entry}};
    return result;
}

} // namespace keyrush::midi
