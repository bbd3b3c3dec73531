// Tile sequence build time per minute of music: the whole shipped catalogue for
// every instrument, and one generated ten-minute song.
#include "game/appdata/AppData.hpp"
#include "game/music/TileSequence.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using keyrush::AppData;

void loadCatalogue() {
    std::ifstream file(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    std::ostringstream text;
    text << file.rdbuf();
    const keyrush::LoadResult result = AppData::getInstance().loadDocumentText(text.str());
    if (!result.ok()) {
        throw std::runtime_error(result.message());
    }
}

double minutesOf(const keyrush::Song& song) {
    return song.lengthInTicks * song.getMillisecondsPerTick(keyrush::PlatformId::DESKTOP) / 60000.0;
}

// Builds one song's sequence for every instrument per iteration, tracks already
// built; the counter perMinute is the build time per minute of music.
void BM_CatalogueSong(benchmark::State& state) {
    loadCatalogue();
    AppData& appData = AppData::getInstance();
    const auto& song = appData.songs.at(static_cast<std::size_t>(state.range(0)));
    appData.buildSongTracks(song);
    for (auto _ : state) {
        for (const keyrush::Instrument& instrument : appData.instruments) {
            keyrush::TileSequence sequence;
            sequence.initWithSong(*song, instrument);
            benchmark::DoNotOptimize(sequence.tiles.data());
        }
    }
    const double minutes = minutesOf(*song) * static_cast<double>(appData.instruments.size());
    state.SetLabel(song->name);
    state.counters["perMinute"] = benchmark::Counter(minutes, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

// The whole catalogue, every song for every instrument, each song's tracks parsed
// again first (as when a song is picked in the song list).
void BM_WholeCatalogue(benchmark::State& state) {
    loadCatalogue();
    AppData& appData = AppData::getInstance();
    double minutes = 0;
    for (const auto& song : appData.songs) {
        appData.buildSongTracks(song); // a song's length is known once its tracks are built
        minutes += minutesOf(*song) * static_cast<double>(appData.instruments.size());
    }
    for (auto _ : state) {
        for (const auto& song : appData.songs) {
            appData.buildSongTracks(song);
            for (const keyrush::Instrument& instrument : appData.instruments) {
                keyrush::TileSequence sequence;
                sequence.initWithSong(*song, instrument);
                benchmark::DoNotOptimize(sequence.tiles.data());
            }
        }
    }
    state.counters["minutesOfMusic"] = minutes;
    state.counters["perMinute"] = benchmark::Counter(minutes, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

// A generated ten-minute song in three voices (120 beats a minute).
void BM_TenMinuteSong(benchmark::State& state) {
    std::string main = "o4 l8";
    std::string second = "o3 l4";
    std::string other = "o5 l16";
    for (int bar = 0; bar < 300; ++bar) {
        main += bar % 5 == 0 ? " c d e f r2" : " c d e f g a b > c <";
        second += " c g e r";
        other += " r4 c e g e r2";
    }
    keyrush::Song song("Ten", "", 1, "ten", 104, 1.05, 8, 0, 1);
    song.initWithRawData(main, second, {other}, std::nullopt);
    keyrush::Instrument instrument("harp", "Harp", 1, 1, 1, 8, 0);
    instrument.setLevelAndMultiplier(keyrush::Instrument::LEVEL_HARD, 1);
    for (auto _ : state) {
        keyrush::TileSequence sequence;
        sequence.initWithSong(song, instrument);
        benchmark::DoNotOptimize(sequence.tiles.data());
    }
    state.counters["minutesOfMusic"] = minutesOf(song);
    state.counters["perMinute"] = benchmark::Counter(
        minutesOf(song), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_WholeCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueSong)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenMinuteSong)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
