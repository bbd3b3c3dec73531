/*
 * Turns switch names and their text values into typed debug settings, and reports settings that
 * deserve a warning at start-up. Changes are gathered in a copy and stored together, while
 * problems are collected as text for the caller.
 */
#include "framework/DebugSwitches.hpp"

#include <charconv>

namespace halcyon {

namespace {
// Matches the exact spelling, so "True" and an empty text are refused. On failure the output is
// left untouched, which apply relies on.
bool parseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool parseInt(const std::string& text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "-3" passes, while "12x", "+5", an empty text and a
    // value too large for int are refused.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}
} // namespace

std::string DebugSwitches::apply(const std::map<std::string, std::string>& switches) {
    std::string problems;
    // In a fixed build nothing is changed, and the message appears only if the caller passed any
    // switches.
    if constexpr (!settable) {
        if (!switches.empty()) {
            problems += "debug switches are fixed in this build\n";
        }
        return problems;
    }
    // The tables below point into this copy, so values_ stays as it was until the end.
    Values next = values_;
    const std::map<std::string, bool*> flags = {
        {"SHOULD_DUMP_TILE_SEQUENCE_INFO", &next.SHOULD_DUMP_TILE_SEQUENCE_INFO},
        {"SHOULD_DUMP_PERSISTENT_DATA", &next.SHOULD_DUMP_PERSISTENT_DATA},
        {"SHOULD_DUMP_SONG_PLAYER_DATA", &next.SHOULD_DUMP_SONG_PLAYER_DATA},
        {"SHOULD_DUMP_PRELOAD_DATA", &next.SHOULD_DUMP_PRELOAD_DATA},
        {"SHOULD_IGNORE_PERSISTENCE", &next.SHOULD_IGNORE_PERSISTENCE},
        {"SHOULD_UNLOCK_ALL_SONGS", &next.SHOULD_UNLOCK_ALL_SONGS},
        {"SHOULD_SKIP_PRELOAD", &next.SHOULD_SKIP_PRELOAD},
        {"SHOULD_AUTO_PLAY_GAME", &next.SHOULD_AUTO_PLAY_GAME},
        {"SHOULD_ALWAYS_SHOW_VIDEO_PROMPT", &next.SHOULD_ALWAYS_SHOW_VIDEO_PROMPT},
        {"SHOULD_START_IN_GAME", &next.SHOULD_START_IN_GAME},
    };
    const std::map<std::string, int*> numbers = {
        {"AMOUNT_OF_NOTES", &next.AMOUNT_OF_NOTES},
        {"AMOUNT_OF_COINS", &next.AMOUNT_OF_COINS},
        {"AUTO_SPEED_UPS", &next.AUTO_SPEED_UPS},
        {"AUTO_PLAY_TILES_BEFORE_END", &next.AUTO_PLAY_TILES_BEFORE_END},
        {"KILL_AT_FRAME", &next.KILL_AT_FRAME},
    };
    // One bad entry does not stop the rest. AMOUNT_OF_COINS=50 with FOO=1 sets the coins to 50 and
    // returns one line about FOO. The map is sorted, so problems come out in order of name.
    for (const auto& [name, value] : switches) {
        if (auto f = flags.find(name); f != flags.end()) {
            if (!parseBool(value, *f->second)) {
                problems += name + ": expected true or false, got \"" + value + "\"\n";
            }
        } else if (auto n = numbers.find(name); n != numbers.end()) {
            if (!parseInt(value, *n->second)) {
                problems += name + ": expected an integer, got \"" + value + "\"\n";
            }
        } else {
            problems += name + ": unknown debug switch\n";
        }
    }
    // A switch with a refused value keeps its former setting, and settings from earlier calls
    // remain unless named again.
    values_ = next;
    return problems;
}

std::string DebugSwitches::startupWarnings() const {
    std::string text;
    if (values_.SHOULD_IGNORE_PERSISTENCE) {
        text += "[WARNING] Persistence is off.\n";
    }
    if (values_.SHOULD_UNLOCK_ALL_SONGS) {
        text += "[WARNING] Unlocking all songs automatically.\n";
    }
    // Any amount other than zero counts, negative ones included.
    if (values_.AMOUNT_OF_COINS != 0) {
        text += "[WARNING] Initializing with debug coins.\n";
    }
    if (values_.AMOUNT_OF_NOTES != 0) {
        text += "[WARNING] Initializing with debug notes.\n";
    }
    return text;
}

} // namespace halcyon
