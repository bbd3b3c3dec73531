/*
 * Gives each SDL object type a unique_ptr that releases it with the matching SDL call; one deleter
 * serves them all through overloads. Destroy textures before their renderer, which frees its
 * remaining textures itself.
 */
#pragma once

#include <SDL.h>
#include <memory>

namespace platform {

// Owning handles for SDL objects.
struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;

} // namespace platform
