// Feeds arbitrary bytes to the MIDI reader; a file it reads is imported, and every track
// text of the entry must be notation the catalogue checker accepts, all of one length.
#include "app/keyrush-tool/MidiImport.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/Song.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Traps instead of throwing, so a broken rule ends the run as a crash and cannot be caught by the
// MidiError handlers below.
void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<keyrush::midi::MidiFile> file;
    try {
        // MidiError is the accepted way to refuse bytes; an exception of another type escapes and
        // ends the run.
        file = keyrush::midi::MidiFile::parse(bytes);
    } catch (const keyrush::midi::MidiError&) {
        return 0;
    }
    for (const int voices : {1, 4}) {
        keyrush::midi::ImportOptions options;
        options.maxVoices = voices;
        options.quarterTaps = voices == 1;
        try {
            const auto result = keyrush::midi::importSong(*file, options);
            // The entry is const, so indexing cannot add a missing key: only secondaryTrack is
            // optional and is asked for first.
            const auto& entry = result.entry.begin().value();
            std::vector<std::string> texts{entry["mainTrack"].get<std::string>()};
            if (entry.contains("secondaryTrack")) {
                texts.push_back(entry["secondaryTrack"].get<std::string>());
            }
            for (const auto& other : entry["otherTracks"]) {
                texts.push_back(other.get<std::string>());
            }
            // Main, secondary and other tracks count together, so an import with maxVoices 1 may
            // yield the main track alone.
            check(static_cast<int>(texts.size()) <= voices);
            keyrush::Song song("Fuzz", "", 1, "fuzz", entry["tempo"].get<int>(), 1.05,
                               entry["baseLength"].get<int>(), 0, 1);
            // A secondary track travels at the head of the other tracks here; with one text the
            // range is empty.
            song.initWithRawData(texts.front(), std::nullopt, {texts.begin() + 1, texts.end()}, std::nullopt);
            for (const auto& track : song.tracks) {
                check(track->lengthInTicks == song.lengthInTicks);
            }
            for (const std::string& text : texts) {
                check(keyrush::ConfigChecker::checkTrackText(text, 0).empty());
            }
        } catch (const keyrush::midi::MidiError&) {
        }
    }
    return 0;
}
