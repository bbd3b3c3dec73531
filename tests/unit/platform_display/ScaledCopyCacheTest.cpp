/*
 * Checks the cache that keeps stretched copies of textures, and the test for whether a picture's
 * rows can all be cut from one short ramp of colours. A copy is looked up by texture, serial,
 * source area, target size and scale mode; a request repeated in the next frame gets a kept copy,
 * and endFrame marks where one frame stops and the next begins. The cache tests draw on a 64 by 64
 * software surface, while the ramp tests work on plain pixel arrays without SDL.
 */
#include "platform/display/ScaledCopyCache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Target {
    // Must stay declared before the renderer: members are built in order and destroyed in reverse,
    // and the renderer draws into this surface.
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
};

TexturePtr halfTransparent(SDL_Renderer* r) {
    TexturePtr t(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4));
    std::vector<Uint32> px(16);
    for (int i = 0; i < 16; ++i) {
        // Columns 0 and 1 get full alpha, columns 2 and 3 none. The red stays in the transparent
        // half too, so a copy that lost its alpha would show up as red there.
        px[i] = (i % 4 < 2 ? 0xFF000000u : 0x00000000u) | 0x00FF0000u; // left half opaque red
    }
    // The last argument is the row pitch in bytes: 4 pixels of 4 bytes.
    SDL_UpdateTexture(t.get(), nullptr, px.data(), 16);
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    return t;
}

TEST(ScaledCopyCache, KeepsAStretchAskedForInTwoFramesRunning) {
    Target target;
    ScaledCopyCache cache(target.renderer.get());
    TexturePtr art = halfTransparent(target.renderer.get());
    const SDL_Rect all{0, 0, 4, 4};
    auto find = [&](std::uint64_t serial, int w) {
        return cache.find(art.get(), serial, all, w, 8, SDL_ScaleModeNearest);
    };
    // The first request is only noted and returns null. A copy is made once the same request comes
    // in the following frame, so a stretch that changes all the time costs no copies.
    EXPECT_EQ(find(1, 8), nullptr);
    cache.endFrame();
    SDL_Texture* kept = find(1, 8);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(find(1, 8), kept);
    EXPECT_EQ(find(2, 8), nullptr); // new pixels
    EXPECT_EQ(find(1, 9), nullptr); // another size
    cache.endFrame();
    // The two requests that returned null do not count towards the size; one real copy is held.
    EXPECT_EQ(cache.size(), 1u);
    cache.endFrame(); // a frame without it
    EXPECT_EQ(cache.size(), 0u);

    // The kept copy holds the stretch: drawn one to one it shows red on the left half only.
    cache.endFrame();
    (void)find(7, 8);
    cache.endFrame();
    kept = find(7, 8);
    ASSERT_NE(kept, nullptr);
    SDL_SetRenderDrawColor(target.renderer.get(), 0, 0, 255, 255);
    SDL_RenderClear(target.renderer.get());
    const SDL_Rect dst{10, 10, 8, 8};
    const SDL_Rect src{0, 0, 8, 8};
    SDL_RenderCopy(target.renderer.get(), kept, &src, &dst);
    // SDL may queue draw commands, so the surface is read after presenting, when they have been
    // carried out.
    SDL_RenderPresent(target.renderer.get());
    auto pixel = [&](int x, int y) {
        // The pitch is in bytes, so it is divided by 4 to step through 32-bit pixels.
        return static_cast<const Uint32*>(target.surface->pixels)[y * target.surface->pitch / 4 + x];
    };
    // The copy covers x 10 to 17. Its left half, 10 to 13, is red; 16 falls in the transparent
    // half and 20 outside the copy, so both show the blue clear colour.
    EXPECT_EQ(pixel(11, 12) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(16, 12) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixel(20, 12) & 0xFFFFFF, 0x0000FFu);
}

TEST(ScaledCopyCache, KeepsAnOpaqueStretchUpToAWholeScreenAndLeavesLargeBlendedOnesAlone) {
    struct Case {
        const char* label;
        int w;
        int h;
        bool opaque;
        bool kept;
    };
    // The limit depends on the opaque flag: the blended 1024 by 1024 stretch has about 1.0 million
    // pixels and is refused, while the opaque 1082 by 1920 one has about 2.1 million and is kept.
    const Case cases[] = {
        {"a large blended stretch", 1024, 1024, false, false},
        {"a stretched full-screen backdrop", 1082, 1920, true, true},
        {"an opaque stretch beyond any screen", 4096, 4096, true, false},
    };
    for (const Case& c : cases) {
        Target target;
        ScaledCopyCache cache(target.renderer.get());
        TexturePtr art = halfTransparent(target.renderer.get());
        const SDL_Rect all{0, 0, 4, 4};
        SDL_Texture* found = nullptr;
        // A copy can be returned from the second frame at the earliest, so three frames give each
        // case time to be kept.
        for (int frame = 0; frame < 3; ++frame) {
            found = cache.find(art.get(), 1, all, c.w, c.h, SDL_ScaleModeLinear, c.opaque);
            cache.endFrame();
        }
        EXPECT_EQ(found != nullptr, c.kept) << c.label;
    }
}

} // namespace

namespace {

// A picture of w x h pixels from a colour function, as the kept stretch's pixels are read.
std::vector<std::uint32_t> picture(int w, int h, const std::function<std::uint32_t(int, int)>& colour) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<std::size_t>(y) * w + x] = 0xFF000000U | colour(x, y);
        }
    }
    return px;
}

std::uint32_t grey(double level) {
    // Rounds before clamping, so a level outside 0 to 255 cannot spill into the neighbouring
    // channels.
    const auto v = static_cast<std::uint32_t>(std::clamp(std::lround(level), 0L, 255L));
    return v << 16U | v << 8U | v;
}

struct RampCase {
    std::string name;
    std::function<std::uint32_t(int, int)> colour;
    bool ramp; // whether its rows are runs of one ramp
};

TEST(ScaledCopyCacheRows, AGradientAtAnySlantIsOneRampAndOtherPicturesAreNot) {
    constexpr int W = 200;
    constexpr int H = 150;
    const std::vector<RampCase> cases = {
        {"Flat", [](int, int) { return 0x336699U; }, true},
        // As the menus' backdrop: brighter to the right and downwards, 1.6 pixels a row.
        {"Slanted", [](int x, int y) { return grey(20 + 0.3 * (x + 1.6 * y)); }, true},
        {"SlantedTheOtherWay", [](int x, int y) { return grey(200 - 0.3 * x + 0.5 * y); }, true},
        {"SlantedInColour",
         [](int x, int y) {
             // Stays between 0 and 1 over the whole picture, so red climbs from 0 towards 255
             // while blue falls from 200 towards 50 without overflowing their bytes.
             const double t = (x + 2.2 * y) / (W + 2.2 * H);
             return grey(0) | static_cast<std::uint32_t>(std::lround(255 * t)) << 16U |
                    static_cast<std::uint32_t>(std::lround(200 - 150 * t));
         },
         true},
        // Steeper than rows can follow: 12 pixels a row, one level a pixel.
        {"TooSteep", [](int x, int y) { return grey((x + 12 * y) % 256); }, false},
        // Straight down, rows of their own colours: no run of a short ramp holds them (such a
        // stretch is copied as it is).
        {"TopToBottom", [](int, int y) { return grey(40 + y / 10.0); }, false},
        {"Checks", [](int x, int y) { return ((x / 8 + y / 8) % 2) != 0 ? 0xFFFFFFU : 0U; }, false},
        {"ACircleOnAGradient",
         [](int x, int y) { return std::hypot(x - 100, y - 70) < 20 ? 0xFF0000U : grey(40 + y); }, false},
    };
    for (const RampCase& c : cases) {
        const std::vector<std::uint32_t> px = picture(W, H, c.colour);
        // The result holds one ramp of colours and a start index for each row: pixel (x, y) is
        // ramp[start[y] + x]. Null means the picture does not fit that form.
        const auto rows = ScaledCopyCache::rampRows(px.data(), W, H, W);
        ASSERT_EQ(rows != nullptr, c.ramp) << c.name;
        if (!rows) {
            continue;
        }
        int worst = 0;
        for (int y = 0; y < H; ++y) {
            // Checked before the row is read, since a start too close to the end would index past
            // the ramp.
            ASSERT_LE(rows->start[static_cast<std::size_t>(y)] + W, static_cast<int>(rows->ramp.size()))
                << c.name;
            for (int x = 0; x < W; ++x) {
                const std::uint32_t drawn =
                    rows->ramp[static_cast<std::size_t>(rows->start[static_cast<std::size_t>(y)] + x)];
                const std::uint32_t want = px[static_cast<std::size_t>(y) * W + x];
                // Compares the four channels separately, alpha included; the difference of two
                // packed values would say nothing about how far apart the colours look.
                for (unsigned shift = 0; shift < 32; shift += 8) {
                    worst = std::max(worst, std::abs(static_cast<int>((drawn >> shift) & 0xFFU) -
                                                     static_cast<int>((want >> shift) & 0xFFU)));
                }
            }
        }
        // Starts are whole pixels while a slant may be 1.6 pixels a row, so a row can be off by a
        // fraction of a pixel. On these gentle gradients that may change a channel by one level.
        EXPECT_LE(worst, 1) << c.name;
        // A small ramp, not a copy of the picture.
        EXPECT_LT(rows->ramp.size(), static_cast<std::size_t>(W) * 8) << c.name;
    }
}

} // namespace
