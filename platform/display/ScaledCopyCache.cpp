#include "platform/display/ScaledCopyCache.hpp"

#include <algorithm>

namespace platform {

ScaledCopyCache::ScaledCopyCache(SDL_Renderer* target)
    : target_(target) {
    kept_.reserve(MAX_KEPT);
    askedBefore_.reserve(256);
    asked_.reserve(256);
}

SDL_Texture* ScaledCopyCache::find(SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& source, int w,
                                   int h, SDL_ScaleMode mode, bool opaque) {
    if (w <= 0 || h <= 0 || static_cast<long>(w) * h > (opaque ? MAX_OPAQUE_PIXELS : MAX_PIXELS)) {
        return nullptr;
    }
    const Key key{serial, source, w, h, mode};
    for (Kept& k : kept_) {
        if (k.key == key) {
            k.used = true;
            return k.texture.get();
        }
    }
    if (asked_.size() < asked_.capacity()) {
        asked_.push_back(key);
    }
    const bool repeated = std::find(askedBefore_.begin(), askedBefore_.end(), key) != askedBefore_.end();
    if (!repeated || kept_.size() >= MAX_KEPT) {
        return nullptr;
    }
    TexturePtr made = stretch(texture, key);
    if (!made) {
        return nullptr;
    }
    kept_.push_back({key, std::move(made), true});
    return kept_.back().texture.get();
}

TexturePtr ScaledCopyCache::stretch(SDL_Texture* texture, const Key& key) {
    Uint32 format = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0) {
        return nullptr;
    }
    TexturePtr made(SDL_CreateTexture(target_, format, SDL_TEXTUREACCESS_TARGET, key.w, key.h));
    if (!made) {
        return nullptr;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(target_);
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 alpha = 255;
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureBlendMode(texture, &blend);
    SDL_GetTextureAlphaMod(texture, &alpha);
    SDL_GetTextureScaleMode(texture, &mode);
    // The same stretch SDL makes before it blends, done once into the kept texture.
    bool ok = SDL_SetRenderTarget(target_, made.get()) == 0;
    if (ok) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureScaleMode(texture, key.mode);
        const SDL_Rect whole{0, 0, key.w, key.h};
        ok = SDL_RenderCopy(target_, texture, &key.source, &whole) == 0;
        SDL_RenderFlush(target_);
        SDL_SetTextureBlendMode(texture, blend);
        SDL_SetTextureAlphaMod(texture, alpha);
        SDL_SetTextureScaleMode(texture, mode);
    }
    SDL_SetRenderTarget(target_, previous);
    if (!ok) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(made.get(), SDL_BLENDMODE_BLEND);
    return made;
}

void ScaledCopyCache::endFrame() {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const Kept& k) { return !k.used; }),
                kept_.end());
    for (Kept& k : kept_) {
        k.used = false;
    }
    std::swap(askedBefore_, asked_);
    asked_.clear();
}

} // namespace platform
