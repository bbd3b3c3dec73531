// The song list of a 200-song catalogue thrown from top to bottom on a 1080x1920 screen drawn
// with SDL's software renderer, as a player flicks through it: each flick a quick drag of a few
// frames and the throw that follows, until the closing row is in sight. A first pass down and
// back up shows every row (and so every text and look) once; the pass after it is measured,
// frame by frame: input and frame step (recycling, throw, indicator), drawing, and the heap
// allocations of both. The menus' drifting background lies behind the list, as in the program.
//   bench_songlist [--png PATH]
// BENCH_NO_BACKGROUND=1 leaves the drifting background out (as the figures before it were measured).
// BENCH_HIDE=bg,disco,button,title,subtitle,stars,number,bars (any of them) shrinks those parts
// to nothing, to see what each costs to draw.
#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/songlist/MusicScreen.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "bench/support/FrameTiming.hpp"
#include "bench/support/SoftwareTarget.hpp"
#include "tests/support/GameFrame.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kSongs = 200;
// Measured throws: this many down to the closing row and back up to the first.
constexpr int kPasses = 10;
using bench::Clock;
using bench::msBetween;
using bench::percentile;
using bench::threadCpuMs;

// The shipped catalogue grown to 200 songs over four albums, every currency among the prices.
nlohmann::ordered_json catalogue() {
    std::ifstream in(std::string(KEYRUSH_BENCH_ROOT) + "/assets/config.json");
    std::stringstream text;
    text << in.rdbuf();
    auto doc = nlohmann::ordered_json::parse(text.str());
    std::vector<nlohmann::ordered_json> shipped;
    for (const auto& [key, song] : doc["songs"].items()) {
        shipped.push_back(song);
    }
    doc["settings"]["albums"].push_back("Around the World in Songs and Dances");
    const char* currencies[] = {"coins", "notes", "stars", "video", "bonus", "coins"};
    nlohmann::ordered_json songs = nlohmann::ordered_json::object();
    for (int i = 0; i < kSongs; ++i) {
        auto song = shipped[static_cast<std::size_t>(i) % shipped.size()];
        if (i >= static_cast<int>(shipped.size())) {
            song["name"] = song["name"].get<std::string>() + " No. " + std::to_string(i + 1);
            song["price"] = nlohmann::ordered_json::array(
                {{{"currency", currencies[i % 6]}, {"value", 10 * (i % 37) + 2}}});
        }
        song["id"] = i + 1;
        song["albumId"] = 1 + i % 4;
        songs["song" + std::to_string(i + 1)] = song;
    }
    doc["songs"] = songs;
    return doc;
}

} // namespace

int main(int argc, char** argv) {
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        }
    }
    // As the headless program draws: translucent fills blended straight into the surface.
    bench::SoftwareTarget target("bench_songlist", {.width = kWidth, .height = kHeight});
    if (!target.ready()) {
        return 1;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench-songlist-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);

    keyrush::testing::FrameOptions options;
    options.osDescription = "Linux";
    options.screen = {kWidth, kHeight};
    options.stage = options.screen;
    options.pictureDirectory = std::string(KEYRUSH_BENCH_ROOT) + "/assets/library";
    keyrush::testing::GameFrame<halcyon::Game> launch;
    launch.startFrame(options);
    const auto stage = launch.stage;
    stage->setBackgroundColor(0xEFE4E0);
    auto& clock = launch.clock;
    auto& loop = *launch.loop;
    platform::InputRouter input(*stage);

    const auto loaded = keyrush::AppData::getInstance().loadDocument(catalogue());
    if (!loaded.ok()) {
        std::fprintf(stderr, "bench_songlist: %s\n", loaded.message().c_str());
        return 1;
    }
    keyrush::PersistentData::Environment environment;
    environment.storeFile = dir / "AppData.db";
    environment.random01 = [] {
        return 0.5;
    };
    keyrush::PersistentData::setEnvironment(environment);
    auto& progress = keyrush::PersistentData::getInstance();
    progress.setPlayerCoins(900);
    progress.setPlayerNotes(250);
    const auto& statuses = progress.getArrayfiedSongStatuses();
    for (std::size_t i = 0; i < statuses.size(); i += 3) {
        progress.unlockSong(statuses[i]->songName, "");
        progress.setSongStatus(100, static_cast<int>(i % 6), statuses[i]->songName, "");
    }

    // The drifting circles behind the list, which the start-up screens install in the program.
    if (std::getenv("BENCH_NO_BACKGROUND") == nullptr) {
        halcyon::StageUIController::getInstance().addBackground(
            std::make_shared<keyrush::AnimatedBackground>());
    }
    halcyon::NavigationController::getInstance().switchScreen<keyrush::MusicScreen>();
    auto& renderer = target.renderer();
    const auto frame = [&] {
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    };
    const auto render = [&] {
        target.draw(*stage);
    };
    for (int i = 0; i < 40; ++i) {
        frame();
        render();
    }
    auto screen = std::dynamic_pointer_cast<keyrush::MusicScreen>(
        halcyon::NavigationController::getInstance().currentScreen());
    if (!screen) {
        std::fprintf(stderr, "bench_songlist: the song list did not open\n");
        return 1;
    }
    auto& list = *screen->list;
    if (const char* hide = std::getenv("BENCH_HIDE")) {
        const std::string h = hide;
        for (int i = 0; i < keyrush::MusicList::SLOTS; ++i) {
            auto row = list.slot(i);
            for (const auto& [name, part] :
                 std::vector<std::pair<std::string, std::shared_ptr<platform::DisplayObject>>>{
                     {"bg", row->bg},
                     {"disco", row->miniDisco},
                     {"button", row->button},
                     {"title", row->title},
                     {"subtitle", row->subtitle},
                     {"stars", row->starHud},
                     {"number", row->numberIcon}}) {
                if (h.find(name) != std::string::npos) {
                    part->setScaleX(0.0001);
                }
            }
        }
        if (h.find("bars") != std::string::npos) {
            screen->topBar->setScaleX(0.0001);
            screen->bottomBar->setScaleX(0.0001);
        }
    }
    const double bottom = list.viewPort.y - (list.customHeight - list.viewPort.height);

    struct Sample {
        double updateMs;
        double renderMs;
        double cpuMs;
        std::size_t allocations;
        bool flick; // a frame with pointer input
    };
    std::vector<Sample> samples;
    samples.reserve(20000);
    bool measuring = false;
    // One flick: the finger moves `dy` units over four frames and lets go; then the throw runs
    // until the list rests. Every frame is timed.
    const auto flick = [&](double dy) {
        const double x = 384.0;
        const double y0 = dy < 0 ? 900.0 : 200.0;
        for (int f = 0; f <= 5; ++f) {
            const std::size_t a0 = allocation_counter::count();
            const double c0 = threadCpuMs();
            const auto t0 = Clock::now();
            if (f == 0) {
                input.mouseDown({x, y0});
            } else if (f < 5) {
                input.mouseMove({x, y0 + dy * f / 4.0});
            } else {
                input.mouseUp({x, y0 + dy});
            }
            frame();
            const auto t1 = Clock::now();
            render();
            const auto t2 = Clock::now();
            if (measuring) {
                samples.push_back({msBetween(t0, t1), msBetween(t1, t2), threadCpuMs() - c0,
                                   allocation_counter::count() - a0, true});
            }
        }
        for (int f = 0; f < 70; ++f) {
            const std::size_t a0 = allocation_counter::count();
            const double c0 = threadCpuMs();
            const auto t0 = Clock::now();
            frame();
            const auto t1 = Clock::now();
            render();
            const auto t2 = Clock::now();
            if (measuring) {
                samples.push_back({msBetween(t0, t1), msBetween(t1, t2), threadCpuMs() - c0,
                                   allocation_counter::count() - a0, false});
            }
        }
    };
    const auto throwTo = [&](bool down) {
        for (int i = 0; i < 400; ++i) {
            const double y = list.y();
            if (down ? y <= bottom + 0.5 : y >= list.viewPort.y - 0.5) {
                return i;
            }
            flick(down ? -600.0 : 600.0);
        }
        return -1;
    };
    // Warm-up: every row shown once, down and back up.
    throwTo(true);
    throwTo(false);
    const std::size_t textsAfterWarmUp = list.textCache().size();
    const std::size_t uploadsBefore = renderer.textureUploads();
    measuring = true;
    int flicks = 0;
    for (int pass = 0; pass < kPasses && flicks >= 0; ++pass) {
        const int down = throwTo(true);
        const int up = throwTo(false);
        flicks = down < 0 || up < 0 ? -1 : flicks + down + up;
    }
    measuring = false;
    if (flicks < 0) {
        std::fprintf(stderr, "bench_songlist: the list never reached its end\n");
        return 1;
    }

    std::vector<double> total;
    std::vector<double> cpu;
    std::vector<double> update;
    std::vector<double> draw;
    std::size_t allocations = 0;
    std::size_t throwAllocations = 0;
    std::size_t throwFrames = 0;
    for (const auto& s : samples) {
        total.push_back(s.updateMs + s.renderMs);
        cpu.push_back(s.cpuMs);
        update.push_back(s.updateMs);
        draw.push_back(s.renderMs);
        allocations += s.allocations;
        if (!s.flick) {
            throwAllocations += s.allocations;
            ++throwFrames;
        }
    }
    std::printf("song list, %d songs (%d rows), thrown top to bottom and back %d times in %d flicks, %zu "
                "frames, %dx%d, SDL software "
                "renderer\n",
                kSongs, list.amountOfItems, kPasses, flicks, samples.size(), kWidth, kHeight);
    std::printf("  frame  : median %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(total, 0.5),
                percentile(total, 0.99), percentile(total, 1.0));
    std::printf("  frame, processor time of the thread: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(cpu, 0.5), percentile(cpu, 0.99), percentile(cpu, 1.0));
    std::printf("  update : median %.3f ms, p99 %.3f ms\n", percentile(update, 0.5),
                percentile(update, 0.99));
    std::printf("  render : median %.3f ms, p99 %.3f ms\n", percentile(draw, 0.5), percentile(draw, 0.99));
    std::printf(
        "  heap allocations: %zu in all frames, %zu in the %zu frames without input; texts rasterised "
        "during the pass: %zu; texture uploads: %zu\n",
        allocations, throwAllocations, throwFrames, list.textCache().size() - textsAfterWarmUp,
        renderer.textureUploads() - uploadsBefore);
    if (!png.empty()) {
        target.savePng(png);
    }
    screen.reset();
    launch.stopFrame();
    std::filesystem::remove_all(dir);
    return 0;
}
