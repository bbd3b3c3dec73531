// One frame of the game loop on a 16:9 screen, auto-played through a long run of tiles of
// mixed lengths, pairs included (tile moves, fills, note checks, row filling, pool traffic).
#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/display/screens/GameEnvironment.hpp"
#include "game/display/screens/PlayablePianoScreen.hpp"
#include "game/models/Store.hpp"
#include "game/models/music/metadata/TileSequence.hpp"
#include "game/models/music/primitives/Note.hpp"
#include "game/models/music/primitives/Song.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "tests/support/AllocationCounter.hpp"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

class BenchGame : public halcyon::Game, public keyrush::GameEnvironment {
public:
    using halcyon::Game::Game;
    [[nodiscard]] double nowMilliseconds() const override { return now; }
    [[nodiscard]] double nextRandom() override {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11U) * 0x1.0p-53;
    }
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override { return values; }
    [[nodiscard]] std::optional<double> dueTimeBefore(double secondsAgo) const override {
        return now / 1000.0 - secondsAgo;
    }
    void onNotePlayed(const keyrush::Note&, std::optional<double>, double,
                      const keyrush::AudioCache*) override {
        ++heard;
    }
    void onGameLost() override {}
    void debugLine(const std::string&) override {}
    double now = 0.0;
    std::uint64_t seed = 7;
    std::uint64_t heard = 0;
    halcyon::DebugSwitches::Values values;
};

void BM_GameFrame(benchmark::State& state) {
    halcyon::SingletonRegistry::instance().resetAll();
    platform::PictureLibrary::getInstance().setDirectory(KEYRUSH_BENCH_LIBRARY);
    auto stage = std::make_shared<platform::Stage>();
    auto tweens = std::make_shared<platform::TweenEngine>();
    platform::FrameLoop loop;
    halcyon::CoreContext context;
    context.stage = stage;
    context.tweens = tweens;
    context.frameLoop = &loop;
    context.osDescription = "Linux";
    context.runtimeVersion = "SDL";
    auto game = std::make_shared<BenchGame>(std::move(context));
    stage->addChild(game);
    halcyon::ViewPort::getInstance().measureScreen(1080, 1920);

    std::deque<keyrush::Note> notes;
    auto song = std::make_shared<keyrush::Song>("Bench", "", 1, "bench", 120, 1.05, 8, 0, 1, 1.0);
    song->allowParallelTiles = true;
    auto sequence = std::make_shared<keyrush::TileSequence>();
    const double lengths[] = {1, 1, 2, 1, 1.5, 1, 3, 1, 1, 2.5};
    double at = 0.0;
    for (int i = 0; i < 4000; ++i) {
        keyrush::TileData data(at);
        data.lengthInTicks = lengths[i % 10];
        for (double o = 0.0; o < data.lengthInTicks; o += 0.5) {
            if (data.lengthInTicks > 1.0 || o == 0.0 || i % 7 == 3) {
                notes.emplace_back("l8", 4, "c");
                data.addNote(notes.back(), at + o);
            }
        }
        at += data.lengthInTicks;
        sequence->tiles.push_back(std::move(data));
    }
    auto& store = keyrush::Store::getInstance();
    store.selectedSong = song;
    store.tileSequence = sequence;
    auto screen = std::make_shared<keyrush::PlayablePianoScreen>(*game);
    game->addChild(screen);
    screen->setShouldAutoPlay(true);
    screen->startGame();
    // Warm up past the first pass's growth (the pool, the lists), then count what steady play allocates.
    for (int i = 0; i < 3000; ++i) {
        game->now += 1000.0 / 60.0;
        screen->step();
        tweens->advance(1.0 / 60.0);
    }
    const auto allocationsBefore = allocation_counter::count();
    for (auto _ : state) {
        game->now += 1000.0 / 60.0;
        screen->step();
        tweens->advance(1.0 / 60.0);
    }
    state.counters["allocationsPerFrame"] =
        static_cast<double>(allocation_counter::count() - allocationsBefore) /
        static_cast<double>(state.iterations());
    state.counters["notes"] = static_cast<double>(game->heard);
    state.counters["tilesOnScreen"] = static_cast<double>(screen->displayingTiles.size());
    screen.reset();
    game.reset();
    halcyon::SingletonRegistry::instance().resetAll();
}
BENCHMARK(BM_GameFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
