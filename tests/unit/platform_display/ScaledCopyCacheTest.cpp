#include "platform/display/ScaledCopyCache.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

struct Target {
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
};

TexturePtr halfTransparent(SDL_Renderer* r) {
    TexturePtr t(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4));
    std::vector<Uint32> px(16);
    for (int i = 0; i < 16; ++i) {
        px[i] = (i % 4 < 2 ? 0xFF000000u : 0x00000000u) | 0x00FF0000u; // left half opaque red
    }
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
    EXPECT_EQ(find(1, 8), nullptr);
    cache.endFrame();
    SDL_Texture* kept = find(1, 8);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(find(1, 8), kept);
    EXPECT_EQ(find(2, 8), nullptr); // new pixels
    EXPECT_EQ(find(1, 9), nullptr); // another size
    cache.endFrame();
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
    SDL_RenderPresent(target.renderer.get());
    auto pixel = [&](int x, int y) {
        return static_cast<const Uint32*>(target.surface->pixels)[y * target.surface->pitch / 4 + x];
    };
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
        for (int frame = 0; frame < 3; ++frame) {
            found = cache.find(art.get(), 1, all, c.w, c.h, SDL_ScaleModeLinear, c.opaque);
            cache.endFrame();
        }
        EXPECT_EQ(found != nullptr, c.kept) << c.label;
    }
}

} // namespace
