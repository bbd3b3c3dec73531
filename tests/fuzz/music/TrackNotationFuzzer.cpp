// Feeds arbitrary text through the track notation and everything that walks its
// notes: sample names, the tick clock, the tile builder and the notation checker.
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/SongController.hpp"
#include "game/music/TileSequence.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is read as settings below, so an empty input has to leave here.
    if (size == 0) {
        return 0;
    }
    // The first byte picks the octave shift and the base length.
    const int octaveShift = static_cast<int>(data[0] % 9) - 4;
    // The top bit also counts in the remainder above: 0x80 is 128, which gives shift -2 and base
    // length 16.
    const int baseLength = (data[0] & 0x80) != 0 ? 16 : 8;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto half = text.size() / 2;

    keyrush::Song song("Fuzz", "", 1, "fuzz", 120, 1.05, baseLength, octaveShift, 1);
    // One input fills three places, as first half, second half and whole text, beside a fixed
    // fourth track that is always valid text for the reader to meet.
    song.initWithRawData(text.substr(0, half), text.substr(half), {text}, std::string("l8 c"));
    for (const auto& track : song.tracks) {
        for (const keyrush::Note& note : track->notes) {
            for (const int maximum : {0, 2, 4, 8, 16}) {
                check(!note.getSoundName(maximum).empty());
            }
            (void)note.getSoundNameWithoutLength();
            (void)note.getSerial();
        }
    }

    keyrush::SongController clock(song);
    bool ended = false;
    long long calls = 0;
    clock.setCallbacks(nullptr, [&ended] { ended = true; });
    // Bounds the loop so that a clock which never ends fails the check instead of hanging: a song
    // of 96 ticks from 10 characters gets 96 + 30 + 4 = 130 calls.
    const long long limit =
        static_cast<long long>(song.lengthInTicks) + static_cast<long long>(text.size()) * 3 + 4;
    while (!ended && calls < limit) {
        clock.onTick();
        ++calls;
    }
    check(ended);

    for (const char* level : {"easy", "medium", "hard"}) {
        keyrush::Instrument instrument("fuzz", "Fuzz", 1, 1, 1, 8, 0);
        instrument.setLevelAndMultiplier(level, 1);
        keyrush::TileSequence sequence;
        sequence.initWithSong(song, instrument);
        double next = 0;
        for (const keyrush::TileData& tile : sequence.tiles) {
            // Compared exactly, so tiles may leave neither gap nor overlap: the first starts at 0,
            // and after one of 4 ticks the next starts at 4.
            check(tile.startsAt == next);
            next = tile.startsAt + tile.lengthInTicks;
        }
    }
    (void)keyrush::ConfigChecker::checkTrackText(text, octaveShift);
    return 0;
}
