// Frame time of a large turned picture (a bonus wheel's disc, 1000 pixels across) turning a
// little every frame over a full-screen background, at 1080x1920 on SDL's software renderer:
// drawn straight into the surface by the renderer's affine spans, beside SDL's own geometry.
//   bench_turned_picture [frames] [--nearest]   (--nearest: low quality, unsmoothed sampling)
//   bench_turned_picture --angles[-cold] [draws [degrees]]  the disc alone, drawn straight into a 1080x1920
//                                              buffer at a sweep of fixed angles: wall and thread
//                                              time per draw and per pixel the disc covers;
//                                              -cold: the caches flushed by 64 MB of other
//                                              writes between draws, as a frame's other layers do
#include "platform/display/AffineBlit.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// A disc of eight coloured segments with a soft edge, premultiplied.
PixelImage wheelImage(int d) {
    PixelImage img;
    img.width = d;
    img.height = d;
    img.rgba.resize(img.stride() * d);
    const double r = d / 2.0 - 2.0;
    for (int y = 0; y < d; ++y) {
        for (int x = 0; x < d; ++x) {
            const double dx = x + 0.5 - d / 2.0;
            const double dy = y + 0.5 - d / 2.0;
            // A ramp one pixel wide: full cover up to r - 0.5 from the centre, half at r and none
            // from r + 0.5 on.
            const double cover = std::clamp(r - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
            // The angle plus pi runs from 0 to 2 pi, so the product runs from 0 to 8. The last % 8
            // folds an exact 8 into segment 0.
            const int segment = static_cast<int>((std::atan2(dy, dx) + M_PI) / (2 * M_PI) * 8) % 8;
            const std::uint32_t rgb = segment % 2 == 0 ? 0xF2705Eu : 0xFFF4E0u;
            const auto a = static_cast<unsigned>(cover * 255.0 + 0.5);
            std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * d + x) * 4;
            p[0] = static_cast<std::uint8_t>(((rgb >> 16) & 0xFF) * a / 255);
            p[1] = static_cast<std::uint8_t>(((rgb >> 8) & 0xFF) * a / 255);
            p[2] = static_cast<std::uint8_t>((rgb & 0xFF) * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return img;
}

// One opaque colour in 8x8 pixels, which run() stretches 768 / 8 = 96 times across and to the
// visible height downwards.
PixelImage backgroundImage() {
    PixelImage img;
    img.width = 8;
    img.height = 8;
    img.rgba.assign(img.stride() * 8, 0);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = 0x6C;
        img.rgba[i + 1] = 0x5C;
        img.rgba[i + 2] = 0xE7;
        img.rgba[i + 3] = 0xFF;
    }
    return img;
}

// Nearest rank on a sorted copy: the 14 default angles at q = 0.5 give ceil(7) - 1 = 6, the
// seventh smallest, and q = 1.0 gives the largest. v must not be empty and q must be above 0.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1);
    return v[i];
}

// CPU time of the calling thread alone, so only the difference between two calls means anything.
// Time spent waiting or pushed off the processor shows in the wall figures but not here.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// The cost of the disc's draw by angle: texel rows are walked along, across or diagonally, and
// some angles may take slower paths than others.
void sweepAngles(int draws, const std::vector<double>& only, bool cold) {
    constexpr int W = 1080;
    constexpr int H = 1920;
    constexpr int SIDE = 998;
    const PixelImage disc = wheelImage(SIDE);
    // `source` and `into` hold pointers to the disc, these blocks and the target, so all three
    // must stay alive and in place until the last draw.
    const EmptyBlocks blocks(disc);
    std::vector<std::uint32_t> target(static_cast<std::size_t>(W) * H, 0xFF5C6CE7U);
    const AffineBlit::Target into{target.data(), W, H, W * 4};
    const AffineBlit::Source source{&disc, SIDE, SIDE, &blocks};
    // pi * 499 * 499 is about 782,260 pixels, so a median of 1 ms prints as 1.28 ns per pixel. The
    // disc is drawn at scale 1, so the same area serves each angle.
    const double covered = M_PI * (SIDE / 2.0) * (SIDE / 2.0);
    const std::vector<double> angles =
        only.empty() ? std::vector<double>{0.0,  1.0,  5.0,   22.5,  30.0,  45.0,  60.0,
                                           80.0, 90.0, 135.0, 180.0, 200.0, 270.0, 315.0}
                     : only;
    // 16 << 20 values of 4 bytes make the 64 MB. In warm mode the vector is empty and the fill in
    // the loop does nothing.
    std::vector<std::uint32_t> other(cold ? std::size_t{16} << 20U : 0);
    std::vector<double> wall;
    std::vector<double> thread;
    std::vector<double> all;
    wall.reserve(static_cast<std::size_t>(draws));
    thread.reserve(static_cast<std::size_t>(draws));
    std::printf("%s\nangle   median ms  p99 ms  best ms  thread ms (median)  ns/pixel (median)\n",
                cold ? "caches flushed between draws" : "caches warm");
    double totalCpu = 0.0;
    for (const double degrees : angles) {
        // The translation puts the disc's centre on the origin before the turn, so the centre
        // stays at (540, 787) for each angle. With a radius of 499 the round part spans x 41 to
        // 1039 and y 288 to 1286, inside the target, so no angle looks cheaper through clipping.
        const Affine m = Affine::fromTransform(540.0, 787.0, 1.0, 1.0, degrees) *
                         Affine::translation(-SIDE / 2.0, -SIDE / 2.0);
        AffineBlit::draw(into, source, m, 255, true); // warm the caches
        wall.clear();
        thread.clear();
        for (int i = 0; i < draws; ++i) {
            // This must come before both clocks are read, or the flushing would be timed as
            // drawing.
            std::fill(other.begin(), other.end(), static_cast<std::uint32_t>(i));
            const double cpu0 = threadMs();
            const auto t0 = Clock::now();
            AffineBlit::draw(into, source, m, 255, true);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            thread.push_back(threadMs() - cpu0);
        }
        const double cpu = percentile(thread, 0.5);
        totalCpu += cpu;
        const double median = percentile(wall, 0.5);
        all.push_back(median);
        std::printf("%6.1f  %9.3f  %6.3f  %7.3f  %14.3f  %8.2f\n", degrees, median, percentile(wall, 0.99),
                    *std::min_element(wall.begin(), wall.end()), cpu, median * 1.0e6 / covered);
    }
    std::printf("all     median of medians %.3f ms, worst %.3f ms, mean of thread medians %.3f ms\n",
                percentile(all, 0.5), percentile(all, 1.0), totalCpu / static_cast<double>(angles.size()));
}

// Builds its own stage, pictures and renderer, so the second call does not start with what the
// first one prepared.
void run(Renderer::Paths paths, int frames, bool nearest) {
    auto stage = std::make_shared<Stage>();
    stage->resize(1080, 1920);
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sw(SDL_CreateSoftwareRenderer(surface.get()));
    Renderer renderer(sw.get(), paths);
    renderer.setSoftwareSurface(surface.get());
    const double scale = stage->displayScale();
    auto background = stage->addChild(std::make_shared<Bitmap>(std::make_shared<Picture>(backgroundImage())));
    background->setPosition(0, stage->visibleTop());
    background->setScaleX(768.0 / 8.0);
    background->setScaleY(stage->visibleHeight() / 8.0);
    // 710 design units across, rasterised at the display's scale, turned about its centre.
    auto holder = stage->addChild(std::make_shared<Container>());
    holder->setPosition(384, 560);
    auto disc = holder->addChild(std::make_shared<Bitmap>(
        std::make_shared<Picture>(wheelImage(static_cast<int>(710 * scale)), scale)));
    // Half of 710 each way, so the disc's centre sits on the holder's origin and turning the
    // holder spins the disc in place.
    disc->setPosition(-355, -355);
    if (nearest) {
        stage->setQuality(StageQuality::Low);
    }
    std::vector<double> ms;
    std::vector<double> thread;
    ms.reserve(static_cast<std::size_t>(frames));
    thread.reserve(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        // Set before the clocks start. Steps of 7.3 degrees return to the same angle only after
        // 3600 frames, so the default 600 frames each draw a different one.
        holder->setRotation(f * 7.3);
        const double cpu0 = threadMs();
        const auto t0 = Clock::now();
        renderer.render(*stage);
        SDL_RenderPresent(sw.get());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        thread.push_back(threadMs() - cpu0);
    }
    std::printf("%-9s %s frames %d  median %.2f ms  p99 %.2f ms  max %.2f ms  (thread: median %.2f ms, p99 "
                "%.2f ms)\n",
                paths == Renderer::Paths::Copies ? "affine" : "geometry", nearest ? "nearest " : "bilinear",
                frames, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0),
                percentile(thread, 0.5), percentile(thread, 0.99));
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600;
    bool nearest = false;
    bool angles = false;
    bool cold = false;
    std::vector<double> only;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--nearest") {
            nearest = true;
        } else if (std::string_view(argv[i]) == "--angles" || std::string_view(argv[i]) == "--angles-cold") {
            angles = true;
            cold = std::string_view(argv[i]) == "--angles-cold";
        } else if (angles && i > 2) {
            // Reached only once --angles was seen, and from the third argument on; the second goes
            // to `frames` below. `--angles 50 45 90` therefore makes 50 draws at 45 and at 90
            // degrees.
            only.push_back(std::atof(argv[i]));
        } else {
            frames = std::max(1, std::atoi(argv[i]));
        }
    }
    if (angles) {
        // Without a second argument the sweep makes 200 draws an angle, not the 600 that `frames`
        // starts with. It draws into plain memory, so it can return before SDL_Init.
        sweepAngles(argc > 2 ? frames : 200, only, cold);
        return 0;
    }
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "bench_turned_picture: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    run(Renderer::Paths::Copies, frames, nearest);
    // A quarter of the frames, 150 for the default 600, but at least one because percentile()
    // needs a sample.
    run(Renderer::Paths::Geometry, std::max(1, frames / 4), nearest);
    // Both runs have returned by now, so their local renderers and surfaces are gone before SDL
    // shuts down.
    SDL_Quit();
    return 0;
}
