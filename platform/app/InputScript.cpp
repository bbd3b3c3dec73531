/*
 * Turns script text into a list of timed input events sorted by frame. Loading reads a whole file
 * and hands it to the parser, which cuts off comments, splits each line into words, checks the
 * frame number and the argument count, and fills one entry according to the event word. The first
 * bad line throws with its source and line number, so a script is either taken whole or not at
 * all.
 */
#include "platform/app/InputScript.hpp"

#include "platform/input/KeyCodes.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace platform {

namespace {

// Splits on whitespace, so tabs and repeated blanks do not matter and the carriage return of a
// CRLF line vanishes.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

// The whole word must be used up: "12px" stops at the p and is refused. from_chars also accepts
// "inf" and "nan", which the finite check turns away.
bool toDouble(const std::string& s, double& v) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(v);
}

// For an unsigned T a minus sign does not parse, and a value too large for T fails through ec
// instead of wrapping.
template <class T> bool toWhole(const std::string& s, T& v) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// "ALT+ENTER" as SDL would report it; nothing for a name SDL does not know.
std::optional<std::pair<int, int>> windowKeyOf(const std::string& written) {
    int modifiers = 0;
    std::string rest = written;
    for (;;) {
        const auto plus = rest.find('+');
        // A plus at the very end is the key itself, not a separator: "CTRL++" takes CTRL off and
        // leaves "+" as the name.
        if (plus == std::string::npos || plus + 1 == rest.size()) {
            break;
        }
        std::string modifier = rest.substr(0, plus);
        std::transform(modifier.begin(), modifier.end(), modifier.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (modifier == "ALT") {
            modifiers |= KMOD_LALT;
        } else if (modifier == "CTRL") {
            modifiers |= KMOD_LCTRL;
        } else if (modifier == "SHIFT") {
            modifiers |= KMOD_LSHIFT;
        } else {
            return std::nullopt;
        }
        rest = rest.substr(plus + 1);
    }
    std::string upper = rest;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // SDL calls this key "Return", so ENTER needs its own case.
    const SDL_Keycode key = upper == "ENTER" ? SDLK_RETURN : SDL_GetKeyFromName(rest.c_str());
    if (key == SDLK_UNKNOWN) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(key), modifiers};
}

} // namespace

InputScript InputScript::parse(std::string_view text, const std::string& sourceName) {
    InputScript script;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        const std::vector<std::string> w = words(line);
        if (w.empty()) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        // Always throws, so the code after a failed check can rely on the value, as *code and
        // key->first do below.
        auto fail = [&](const std::string& why) {
            throw ScriptError(sourceName + ":" + std::to_string(lineNo) + ": " + why);
        };
        Entry e;
        e.line = lineNo;
        if (!toWhole(w[0], e.frame) || e.frame < 1) {
            fail("a line starts with its frame number (1 or more), not \"" + w[0] + "\"");
        }
        if (w.size() < 2) {
            fail("missing the event after the frame number");
        }
        const std::string& kind = w[1];
        auto needArgs = [&](std::size_t n, const char* form) {
            // The 2 stands for the frame and the event word: "5 press 10 20" has four words and n
            // is 2.
            if (w.size() != n + 2) {
                fail("\"" + kind + "\" is written FRAME " + form);
            }
        };
        // Reads w[at] and w[at + 1] unchecked, so needArgs has to run first.
        auto coords = [&](std::size_t at) {
            if (!toDouble(w[at], e.x) || !toDouble(w[at + 1], e.y)) {
                fail("coordinates must be numbers, not \"" + w[at] + " " + w[at + 1] + "\"");
            }
        };
        if (kind == "press" || kind == "release" || kind == "move") {
            needArgs(2, (kind + " X Y").c_str());
            e.kind = kind == "press" ? Kind::Press : kind == "release" ? Kind::Release : Kind::Move;
            coords(2);
        } else if (kind == "touch-begin" || kind == "touch-end") {
            needArgs(3, (kind + " ID X Y").c_str());
            e.kind = kind == "touch-begin" ? Kind::TouchBegin : Kind::TouchEnd;
            if (!toWhole(w[2], e.touchId) || e.touchId < 0) {
                fail("a touch id is a whole number 0 or more, not \"" + w[2] + "\"");
            }
            // The id sits in w[2], which moves the coordinates one word along.
            coords(3);
        } else if (kind == "key" || kind == "key-down" || kind == "key-up") {
            needArgs(1, (kind + " K").c_str());
            e.kind = kind == "key" ? Kind::Key : kind == "key-down" ? Kind::KeyDown : Kind::KeyUp;
            const auto code = KeyCodes::fromName(w[2]);
            if (!code) {
                fail("unknown key \"" + w[2] + "\" (a letter, a digit or SPACE, ENTER, ESCAPE, ...)");
            }
            e.keyCode = *code;
        } else if (kind == "resize") {
            needArgs(2, "resize W H");
            e.kind = Kind::Resize;
            if (!toWhole(w[2], e.width) || !toWhole(w[3], e.height) || e.width < 1 || e.height < 1 ||
                e.width > 16384 || e.height > 16384) {
                fail("a window size is two whole numbers of pixels from 1 to 16384, not \"" + w[2] + " " +
                     w[3] + "\"");
            }
        } else if (kind == "window-key") {
            needArgs(1, "window-key [ALT+|CTRL+|SHIFT+]NAME");
            e.kind = Kind::WindowKey;
            const auto key = windowKeyOf(w[2]);
            if (!key) {
                fail("unknown window key \"" + w[2] + "\" (F11, ALT+ENTER, a key name SDL knows)");
            }
            e.sdlKey = key->first;
            e.sdlModifiers = key->second;
        } else {
            fail("unknown event \"" + kind +
                 "\" (press, release, move, touch-begin, touch-end, key, key-down, key-up, resize, "
                 "window-key)");
        }
        script.entries_.push_back(e);
        if (end == text.size()) {
            break;
        }
    }
    // Lines may be written in any order. ScriptPlayer walks the list once from the front and needs
    // rising frames; stability keeps a press before its release when both share a frame.
    std::stable_sort(script.entries_.begin(), script.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    return script;
}

InputScript InputScript::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ScriptError("cannot read the input script " + path);
    }
    // An empty file gives an empty string and so a script with no entries.
    std::ostringstream all;
    all << in.rdbuf();
    return parse(all.str(), path);
}

} // namespace platform
