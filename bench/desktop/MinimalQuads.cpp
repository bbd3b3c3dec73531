// The yardstick for the game window's cost: a minimal SDL program that opens a 768x1024 window
// with an accelerated renderer and draws 100 textured quads a frame at 60 fps (vertical sync
// where the display gives it, else a sleep to the next frame), for --frames N frames.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    int frames = 600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::atoi(argv[i + 1]);
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_quads: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("quads", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 768, 1024, 0);
    SDL_Renderer* renderer =
        window != nullptr
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
            : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "minimal_quads: %s\n", SDL_GetError());
        return 1;
    }
    // One 128x128 picture with a soft edge, as game art has.
    constexpr int side = 128;
    std::vector<Uint32> pixels(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
            const auto a = static_cast<Uint32>(255.0 * std::clamp(1.2 - d, 0.0, 1.0));
            pixels[static_cast<std::size_t>(y * side + x)] = (a << 24U) | 0x303050U;
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    for (int frame = 0; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        SDL_SetRenderDrawColor(renderer, 230, 215, 208, 255);
        SDL_RenderClear(renderer);
        for (int q = 0; q < 100; ++q) {
            const SDL_FRect target{static_cast<float>((q % 10) * 70 + (frame % 60)),
                                   static_cast<float>((q / 10) * 95 + 20), 120.0F, 120.0F};
            SDL_RenderCopyF(renderer, texture, nullptr, &target);
        }
        SDL_RenderPresent(renderer);
        // Held to 60 frames a second when the present does not wait.
        const double due = static_cast<double>(frame + 1) / 60.0;
        const double now =
            static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
        if (due > now) {
            SDL_Delay(static_cast<Uint32>((due - now) * 1000.0));
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
