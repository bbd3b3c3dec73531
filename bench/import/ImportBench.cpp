// How long a MIDI import takes: a generated ten-minute file of ten tracks (a melody, a
// bass, chords, arpeggios and counter-melodies, 120 quarter notes per minute), read and
// turned into a song entry, and the reading alone. `bench_import --write FILE` writes the
// file instead, for timing the whole `keyrush-tool import-midi` command.
#include "app/keyrush-tool/MidiImport.hpp"

#include "tests/support/MidiFileWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using midi_writer::TrackBuilder;

constexpr int TPQ = 480;
constexpr int QUARTERS = 1200; // ten minutes at 120 per minute

std::string tenMinuteFile() {
    std::vector<TrackBuilder> tracks(10);
    tracks[0].tempo(0, 500000).timeSignature(0, 4, 2).name("conductor");
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    const int roots[] = {48, 53, 55, 48};
    for (int quarter = 0; quarter < QUARTERS; ++quarter) {
        const std::int64_t at = static_cast<std::int64_t>(quarter) * TPQ;
        const int root = roots[(quarter / 4) % 4];
        // Melody in eighths, slightly off the grid as played.
        tracks[1]
            .note(at + 3, 230, 72 + scale[quarter % 8])
            .note(at + 245, 230, 72 + scale[(quarter + 3) % 8]);
        tracks[2].note(at, TPQ - 20, root - 12);
        if (quarter % 2 == 0) {
            for (const int interval : {0, 4, 7}) {
                tracks[3].note(at, 2 * TPQ - 20, root + interval);
            }
        }
        for (int sixteenth = 0; sixteenth < 4; ++sixteenth) {
            tracks[4].note(at + sixteenth * 120, 110, root + 12 + scale[sixteenth * 2]);
        }
        tracks[5].note(at, TPQ, 64 + scale[(quarter + 5) % 8]);
        tracks[6].note(at + 160, 150, 67 + scale[quarter % 5]); // triplet-ish offbeats
        tracks[7].note(at, TPQ / 2, 60 + scale[(quarter * 3) % 8]);
        tracks[8].note(at + 240, 200, 55 + scale[quarter % 7]);
        tracks[9].note(at, 100, 36, 90, 9).note(at + 240, 100, 38, 90, 9); // drums
    }
    return midi_writer::file(1, TPQ, tracks, true);
}

void BM_ReadTenMinutes(benchmark::State& state) {
    const std::string bytes = tenMinuteFile();
    for (auto _ : state) {
        const auto file = keyrush::midi::MidiFile::parse(bytes);
        benchmark::DoNotOptimize(file.tracks.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ImportTenMinutes(benchmark::State& state) {
    const std::string bytes = tenMinuteFile();
    keyrush::midi::ImportOptions options;
    options.maxVoices = static_cast<int>(state.range(0));
    std::size_t written = 0;
    for (auto _ : state) {
        const auto result = keyrush::midi::importSong(keyrush::midi::MidiFile::parse(bytes), options);
        written = result.entry.dump().size();
        benchmark::DoNotOptimize(written);
    }
    state.counters["entryBytes"] = static_cast<double>(written);
}

} // namespace

BENCHMARK(BM_ReadTenMinutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTenMinutes)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream(argv[2], std::ios::binary) << tenMinuteFile();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
