// Frames of the bonus wheel screen while its wheel spins, on a 1080x1920 screen drawn with SDL's
// software renderer into an off-screen surface, as a headless run draws it: the update (frame
// tasks and animations) and the render (the stage drawn into the surface) are timed apart, over
// the menus' drifting background as the real screen shows it. Besides the wall clock, the
// processor time of the thread per frame, which other programs on a shared machine do not add to.
//   bench_wheel_frames [frames] [--png PATH]
// BENCH_NO_BACKGROUND=1 leaves the drifting background out (as the figures before it were measured).
#include "framework/Core.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/bonus/BonusScreen.hpp"
#include "game/bonus/BonusWheel.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/Stage.hpp"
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
constexpr int kWarmUp = 120;

using bench::Clock;
using bench::msBetween;
using bench::percentile;
using bench::threadCpuMs;

// The wheel's draws from a fixed sequence, so every run spins the same options.
class BenchWheelGame : public halcyon::Game, public keyrush::BonusEnvironment {
public:
    using halcyon::Game::Game;
    double nextWheelDraw() override {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11U) * 0x1.0p-53;
    }
    std::uint64_t seed = 11;
};

} // namespace

int main(int argc, char** argv) {
    int frames = 1200;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else {
            frames = std::max(10, std::atoi(argv[i]));
        }
    }

    bench::SoftwareTarget offscreen("bench_wheel_frames", {.width = kWidth, .height = kHeight});
    if (!offscreen.ready()) {
        return 1;
    }

    const auto dataDir =
        std::filesystem::temp_directory_path() / ("kr-wheel-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);

    keyrush::testing::FrameOptions options;
    options.osDescription = "Linux";
    options.screen = {kWidth, kHeight};
    options.stage = options.screen;
    keyrush::testing::GameFrame<BenchWheelGame> launch;
    launch.startFrame(options);
    const auto stage = launch.stage;
    auto& clock = launch.clock;
    auto& loop = *launch.loop;

    std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    std::stringstream text;
    text << in.rdbuf();
    if (!keyrush::AppData::getInstance().loadDocument(nlohmann::ordered_json::parse(text.str())).ok()) {
        std::fprintf(stderr, "bench_wheel_frames: the shipped configuration does not load\n");
        return 1;
    }
    keyrush::PersistentData::Environment environment;
    environment.storeFile = dataDir / "AppData.db";
    keyrush::PersistentData::setEnvironment(environment);
    // A player past the first spin, so the wheel carries a song option too.
    keyrush::PersistentData::getInstance().setTotalWheelSpins(3);

    // The drifting circles behind the wheel, which the start-up screens install in the program.
    if (std::getenv("BENCH_NO_BACKGROUND") == nullptr) {
        halcyon::StageUIController::getInstance().addBackground(
            std::make_shared<keyrush::AnimatedBackground>());
    }
    halcyon::NavigationController::getInstance().switchScreen<keyrush::BonusScreen>();
    auto screen = std::dynamic_pointer_cast<keyrush::BonusScreen>(
        halcyon::NavigationController::getInstance().currentScreen());
    if (!screen) {
        std::fprintf(stderr, "bench_wheel_frames: no wheel screen\n");
        return 1;
    }

    auto& renderer = offscreen.renderer();
    int target = 0;
    auto update = [&] {
        // The wheel always turning: a new spin as soon as one comes to rest.
        if (!screen->wheel->spinning()) {
            screen->wheel->rotateToTarget(target);
            target = (target + 3) % 8;
        }
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    };
    auto render = [&] {
        offscreen.draw(*stage);
    };
    screen->wheel->setAlpha(1.0);
    for (int f = 0; f < kWarmUp; ++f) {
        update();
        render();
    }

    std::vector<double> updateMs;
    std::vector<double> renderMs;
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    cpuMs.reserve(frames);
    updateMs.reserve(frames);
    renderMs.reserve(frames);
    frameMs.reserve(frames);
    std::size_t renderAllocations = 0;
    std::size_t updateAllocations = 0;
    const std::size_t uploadsBefore = renderer.textureUploads();
    const int discDraws = screen->wheel->discPictureDraws();
    for (int f = 0; f < frames; ++f) {
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        const std::size_t u0 = allocation_counter::count();
        update();
        updateAllocations += allocation_counter::count() - u0;
        const auto t1 = Clock::now();
        const std::size_t a0 = allocation_counter::count();
        render();
        renderAllocations += allocation_counter::count() - a0;
        const auto t2 = Clock::now();
        updateMs.push_back(msBetween(t0, t1));
        renderMs.push_back(msBetween(t1, t2));
        frameMs.push_back(msBetween(t0, t2));
        cpuMs.push_back(threadCpuMs() - c0);
    }

    std::printf("bonus wheel spinning, %d frames after %d warm-up, %dx%d, SDL software renderer, turned "
                "pictures by affine spans\n",
                frames, kWarmUp, kWidth, kHeight);
    std::printf("  update : median %.3f ms, p99 %.3f ms\n", percentile(updateMs, 0.5),
                percentile(updateMs, 0.99));
    std::printf("  render : median %.3f ms, p99 %.3f ms\n", percentile(renderMs, 0.5),
                percentile(renderMs, 0.99));
    std::printf("  frame  : median %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(frameMs, 0.5),
                percentile(frameMs, 0.99), percentile(frameMs, 1.0));
    std::printf("  frame, processor time of the thread: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(cpuMs, 0.5), percentile(cpuMs, 0.99), percentile(cpuMs, 1.0));
    std::printf(
        "  %zu texture uploads, heap allocations: %zu while updating, %zu while rendering; disc drawn "
        "again %d times\n",
        renderer.textureUploads() - uploadsBefore, updateAllocations, renderAllocations,
        screen->wheel->discPictureDraws() - discDraws);
    if (!png.empty()) {
        offscreen.savePng(png);
    }
    screen.reset();
    launch.stopFrame();
    std::filesystem::remove_all(dataDir);
    return 0;
}
