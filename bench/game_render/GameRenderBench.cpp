// One frame of auto-played game on a 1080x1920 screen drawn with SDL's software renderer into
// an off-screen surface, as a headless run draws it: the update (game step and animations) and
// the render (the stage drawn into the surface) are timed apart, frame by frame.
//   bench_game_render [frames] [--png PATH] [--geometry]
// --geometry draws every quad through SDL_RenderGeometry, as accelerated renderers are fed.
#include "bench/support/BenchGame.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/play/PlayablePianoScreen.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/Stage.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "bench/support/FrameTiming.hpp"
#include "bench/support/SoftwareTarget.hpp"
#include "tests/support/GameFrame.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kWarmUp = 600;

using bench::BenchGame;

} // namespace

int main(int argc, char** argv) {
    int frames = 2000;
    std::string png;
    auto paths = platform::Renderer::Paths::Copies;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else if (std::strcmp(argv[i], "--geometry") == 0) {
            paths = platform::Renderer::Paths::Geometry;
        } else {
            frames = std::max(10, std::atoi(argv[i]));
        }
    }

    // Translucent fills through SDL, as these figures have always been measured.
    bench::SoftwareTarget target(
        "bench_game_render", {.width = kWidth, .height = kHeight, .paths = paths, .drawIntoSurface = false});
    if (!target.ready()) {
        return 1;
    }

    // The game is stepped by hand below: no timers, the frame loop never run.
    keyrush::testing::FrameOptions options;
    options.osDescription = "Linux";
    options.runtimeVersion = "SDL";
    options.screen = {kWidth, kHeight};
    options.stage = options.screen;
    options.devicePixels = options.screen;
    options.timers = false;
    options.pictureDirectory = KEYRUSH_BENCH_LIBRARY;
    keyrush::testing::GameFrame<BenchGame> launch;
    launch.startFrame(options);
    const auto stage = launch.stage;
    stage->setBackgroundColor(0xE6D7D0);
    auto& tweens = *launch.tweens;
    auto& game = launch.game;

    // A long song of tiles of mixed lengths, pairs included, so steady play never runs out.
    std::deque<keyrush::Note> notes;
    auto song = std::make_shared<keyrush::Song>("Bench", "", 1, "bench", 120, 1.05, 8, 0, 1, 1.0);
    song->allowParallelTiles = true;
    auto sequence = std::make_shared<keyrush::TileSequence>();
    const double lengths[] = {1, 1, 2, 1, 1.5, 1, 3, 1, 1, 2.5};
    double at = 0.0;
    for (int i = 0; i < 6000; ++i) {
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
    auto chosen =
        std::make_shared<keyrush::ChosenGame>(keyrush::ChosenGame{song, sequence, std::nullopt, nullptr});
    store.setChosenGame(chosen);
    game->chosen = chosen;
    auto screen = std::make_shared<keyrush::PlayablePianoScreen>(*game);
    game->addChild(screen);
    screen->setShouldAutoPlay(true);
    screen->startGame();

    auto& renderer = target.renderer();
    auto update = [&] {
        game->now += 1000.0 / 60.0;
        screen->step();
        tweens.advance(1.0 / 60.0);
    };
    auto render = [&] {
        target.draw(*stage);
    };
    for (int f = 0; f < kWarmUp; ++f) {
        update();
        render();
    }

    bench::FrameTimer timer(frames);
    std::size_t quads = 0;
    std::size_t calls = 0;
    const std::size_t uploadsBefore = renderer.textureUploads();
    for (int f = 0; f < frames; ++f) {
        timer.time(update, render);
        quads += renderer.quadsDrawn();
        calls += renderer.drawCalls();
    }

    std::printf("game frame, auto-play, %d frames after %d warm-up, %dx%d, SDL software renderer, %s\n",
                frames, kWarmUp, kWidth, kHeight, renderer.copies() ? "rectangle copies" : "geometry only");
    timer.printUpdateAndRender();
    std::printf("  per frame: %.1f quads drawn, %.1f draw calls; %zu texture uploads, %zu heap allocations "
                "while rendering; %llu notes heard\n",
                static_cast<double>(quads) / frames, static_cast<double>(calls) / frames,
                renderer.textureUploads() - uploadsBefore, timer.renderAllocations(),
                static_cast<unsigned long long>(game->heard));
    if (!png.empty()) {
        target.savePng(png);
    }
    screen.reset();
    launch.stopFrame();
    return 0;
}
