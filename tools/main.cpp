// keyrush-content: renders the instrument samples and interface sounds from the
// recipes in tools/ with the General MIDI soundfont. Quiet when all is well.

#include "tools/ContentBuilder.hpp"
#include "tools/RecipeError.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

void usage() {
    std::fputs("usage: keyrush-content [--install-dir DIR] [--names FILE] [--recipes DIR] [--soundfont SF2] "
               "[--verbose]\n"
               "  --install-dir DIR  where instruments/ and assets/ui-sounds/ are written (default: .)\n"
               "  --names FILE       JSON {\"piano\": [\"l8-36\", ...]} of the samples to make "
               "(default: every instrument's full grid)\n"
               "  --recipes DIR      where instruments.txt and ui-sounds.txt are (default: DIR/tools)\n"
               "  --soundfont SF2    default /usr/share/sounds/sf2/FluidR3_GM.sf2\n",
               stderr);
}

} // namespace

// Arguments are read left to right, so a repeated option keeps its last value. The exit status is
// 0 on success or help, 1 when the build throws and 2 for a bad command line.
int main(int argc, char** argv) {
    keyrush::tools::ContentBuilder::Options options;
    // Relative to the working directory. The other options keep the defaults that Options gives
    // them unless a flag sets them.
    options.installDir = ".";
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's own ++i then steps
        // past it: with --names at i = 1 it returns argv[2], leaves i at 2, and parsing resumes at
        // 3. The next argument is taken as it stands, even if it begins with dashes.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "keyrush-content: %s needs a value\n", argv[i]);
                // Ends the process from inside the lambda, before any builder exists.
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--install-dir") {
            options.installDir = value();
        } else if (arg == "--names") {
            options.namesFile = value();
        } else if (arg == "--recipes") {
            options.recipesDir = value();
        } else if (arg == "--soundfont") {
            options.soundfont = value();
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns at once, so arguments after --help are not checked.
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "keyrush-content: unknown option %s\n", argv[i]);
            usage();
            return 2;
        }
    }
    if (verbose) {
        options.note = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
        };
    }
    try {
        // Constructed inside the try so that an exception from the constructor is reported like
        // one from run().
        keyrush::tools::ContentBuilder builder(options);
        const auto summary = builder.run();
        if (verbose) {
            std::fprintf(stderr, "keyrush-content: %d rendered, %d up to date\n", summary.rendered,
                         summary.upToDate);
        }
        return 0;
    } catch (const keyrush::tools::RecipeError& e) {
        std::fprintf(stderr, "keyrush-content: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keyrush-content: %s\n", e.what());
        return 1;
    }
}
