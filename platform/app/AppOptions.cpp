/*
 * Turns the command line into a filled AppOptions, and holds the text that explains the flags. The
 * argc/argv form of parse drops the program name and hands the rest to the vector form, which
 * walks the arguments once, checks each value as it reads it and throws OptionsError at the first
 * one it cannot accept. Directories left empty are resolved only after the walk, from the
 * environment or a fallback, so a returned object already has both filled in. Repeated
 * single-value flags overwrite each other, while screenshots and switches pile up in order.
 */
#include "platform/app/AppOptions.hpp"

#include "platform/net/ServiceAddresses.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

// Accepts a number only if it fills the whole string: from_chars stops at the first foreign
// character, so "60fps" parses 60 but leaves ptr short of the end and is refused. Signs are turned
// away first, which also keeps negative values out of signed targets. A number too large for T
// comes back as an error in ec, and out is then left as it was.
template <class T> bool parseNumber(const std::string& s, T& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') {
        return false;
    }
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

} // namespace

std::string AppOptions::usage() {
    return "usage: keyrush [--headless] [--size WxH] [--frames N] [--seed S] [--script FILE]\n"
           "               [--screenshot FRAME:PATH]... [--report PATH] [--audio-out PATH] [--fps N]\n"
           "               [--data-dir DIR] [--install-dir DIR] [--switch NAME=VALUE]... [--help]\n"
           "               [--service-base-url URL]   (development: every service at URL)";
}

// The defaults quoted here (768x1024, seed 1, 60 frames per second) are typed by hand, so a change
// to the initial values in AppOptions has to be repeated in this text.
std::string AppOptions::helpText() {
    return "keyrush: a piano tile game. Tap the black tiles as they reach the bottom, hold the long ones.\n" +
           usage() +
           "\n\n"
           "  --headless               no window; software rendering into an off-screen surface\n"
           "  --size WxH               pixels of the window or the off-screen surface (768x1024)\n"
           "  --frames N               stop after N frames\n"
           "  --seed S                 seed of every random draw (1 unless given)\n"
           "  --script FILE            timed pointer, touch and key input by frame\n"
           "  --screenshot FRAME:PATH  save a PNG (or .jpg) of that frame; repeatable\n"
           "  --report PATH            write a JSON summary of the run\n"
           "  --audio-out PATH         write everything played to a WAV file\n"
           "  --fps N                  frames per second (60)\n"
           "  --data-dir DIR           where progress is saved ($XDG_DATA_HOME/keyrush)\n"
           "  --install-dir DIR        where assets/ and instruments/ are read from\n"
           "  --switch NAME=VALUE      development builds: set a debug switch\n"
           "  --service-base-url URL   development: every remote service at URL\n"
           "  --help                   this text\n"
           "Exit codes: 0 done, 1 something failed (said on standard error), 2 a bad command line.\n";
}

std::string AppOptions::defaultDataDir() {
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask; otherwise the save
    // directory would move with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return (std::filesystem::path(xdg) / "keyrush").string();
    }
    // With HOME unset or empty the path starts at ".", giving ./.local/share/keyrush.
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".local" / "share" /
            "keyrush")
        .string();
}

AppOptions AppOptions::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return parse(args);
}

AppOptions AppOptions::parse(const std::vector<std::string>& args) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> joined;
        // Only the first '=' splits, and only for arguments starting with "--". So --switch=a=b
        // becomes the flag --switch with the value a=b, which the --switch branch splits again.
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            joined = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        // Must be called at most once per flag: without a joined value it moves i on, so the loop
        // does not read the value as a flag of its own.
        auto value = [&]() -> std::string {
            if (joined) {
                return *joined;
            }
            if (i + 1 >= args.size()) {
                throw OptionsError(flag + " needs a value");
            }
            return args[++i];
        };
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after --help, so a later bad argument still throws.
            o.help = true;
        } else if (flag == "--headless") {
            if (joined) {
                throw OptionsError("--headless takes no value");
            }
            o.headless = true;
        } else if (flag == "--size") {
            const std::string v = value();
            // For 1080x1920 the split is at index 4, giving 1080 and 1920. A second x, as in
            // 1x2x3, leaves "2x3" for the height, which parseNumber refuses.
            const auto x = v.find_first_of("xX");
            int w = 0;
            int h = 0;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
                !parseNumber(v.substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384) {
                throw OptionsError(
                    "--size wants WIDTHxHEIGHT in pixels (1 to 16384), e.g. 1080x1920, not \"" + v + "\"");
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (flag == "--frames") {
            const std::string v = value();
            // Zero is accepted and differs from leaving the flag out: frames then holds 0 and the
            // run ends before its first frame, while an empty optional sets no limit.
            std::uint64_t n = 0;
            if (!parseNumber(v, n)) {
                throw OptionsError("--frames wants a whole number of frames, not \"" + v + "\"");
            }
            o.frames = n;
        } else if (flag == "--fps") {
            const std::string v = value();
            if (!parseNumber(v, o.fps) || o.fps < 1 || o.fps > 240) {
                throw OptionsError("--fps wants frames per second from 1 to 240, not \"" + v + "\"");
            }
        } else if (flag == "--seed") {
            const std::string v = value();
            if (!parseNumber(v, o.seed)) {
                throw OptionsError("--seed wants a whole number, not \"" + v + "\"");
            }
            o.seedGiven = true;
        } else if (flag == "--script") {
            o.script = value();
        } else if (flag == "--screenshot") {
            const std::string v = value();
            // The first colon ends the frame number, so the path may contain colons itself.
            const auto colon = v.find(':');
            Screenshot s;
            if (colon == std::string::npos || !parseNumber(v.substr(0, colon), s.frame) || s.frame < 1 ||
                colon + 1 >= v.size()) {
                throw OptionsError(
                    "--screenshot wants FRAME:PATH with a frame from 1, e.g. 300:shot.png, not \"" + v +
                    "\"");
            }
            s.path = v.substr(colon + 1);
            o.screenshots.push_back(std::move(s));
        } else if (flag == "--report") {
            o.report = value();
        } else if (flag == "--audio-out") {
            o.audioOut = value();
        } else if (flag == "--data-dir") {
            o.dataDir = value();
        } else if (flag == "--install-dir") {
            o.installDir = value();
        } else if (flag == "--service-base-url") {
            o.serviceBaseUrl = value();
            if (!ServiceAddresses::isBaseUrl(o.serviceBaseUrl)) {
                throw OptionsError(
                    "--service-base-url wants http://HOST[:PORT][/PATH] or https://..., not \"" +
                    o.serviceBaseUrl + "\"");
            }
        } else if (flag == "--switch") {
            const std::string v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw OptionsError("--switch wants NAME=VALUE, not \"" + v + "\"");
            }
            o.switches.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            // Quotes args[i] and not flag, so the message shows the argument as typed, with its
            // joined value.
            throw OptionsError("unknown option \"" + args[i] + "\"");
        }
    }
    // An empty value, as in --data-dir=, counts as not given.
    if (o.dataDir.empty()) {
        o.dataDir = defaultDataDir();
    }
    if (o.installDir.empty()) {
        const char* env = std::getenv("KEYRUSH_INSTALL_DIR");
        o.installDir = env != nullptr && env[0] != '\0' ? env : std::filesystem::current_path().string();
    }
    return o;
}

// Scans to the end without stopping at a match, so of a=1, b=2, a=3 the answer for a is 3. A
// switch given as "a=" yields an empty string, which callers can tell from the nullopt of a switch
// that was not given.
std::optional<std::string> AppOptions::switchValue(const std::string& name) const {
    std::optional<std::string> found;
    for (const auto& [n, v] : switches) {
        if (n == name) {
            found = v;
        }
    }
    return found;
}

} // namespace platform
