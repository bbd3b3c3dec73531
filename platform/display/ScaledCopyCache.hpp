#pragma once

#include "platform/display/SdlHandles.hpp"

#include <cstdint>
#include <vector>

namespace platform {

// Stretches that repeat frame after frame (a button drawn larger than its art, the corners of a
// stretched tile) kept ready-made for a software target: SDL would otherwise stretch them into a
// fresh surface on every draw before blending. A stretch is kept once it is asked for in two
// frames running, so an animation that changes its size every frame costs nothing here.
class ScaledCopyCache {
public:
    explicit ScaledCopyCache(SDL_Renderer* target);
    ScaledCopyCache(const ScaledCopyCache&) = delete;
    ScaledCopyCache& operator=(const ScaledCopyCache&) = delete;

    // The part `source` of a texture (identified by `serial`, which changes with its pixels)
    // stretched to w x h, or null when it is not kept (yet). The result has no alpha modulation
    // and the texture's straight alpha. An opaque source may be kept up to a whole screen: a
    // stretched backdrop then costs one plain copy a frame instead of a stretch.
    [[nodiscard]] SDL_Texture* find(SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& source, int w,
                                    int h, SDL_ScaleMode mode, bool opaque = false);
    // Forgets stretches not asked for in the frame that ends.
    void endFrame();
    [[nodiscard]] std::size_t size() const { return kept_.size(); }

    // Stretches larger than this many pixels are not kept.
    static constexpr long MAX_PIXELS = 1L << 19;
    static constexpr long MAX_OPAQUE_PIXELS = 1L << 23;
    static constexpr std::size_t MAX_KEPT = 64;

private:
    struct Key {
        std::uint64_t serial = 0;
        SDL_Rect source{};
        int w = 0;
        int h = 0;
        SDL_ScaleMode mode = SDL_ScaleModeNearest;
        [[nodiscard]] bool operator==(const Key& o) const {
            return serial == o.serial && source.x == o.source.x && source.y == o.source.y &&
                   source.w == o.source.w && source.h == o.source.h && w == o.w && h == o.h && mode == o.mode;
        }
    };
    struct Kept {
        Key key;
        TexturePtr texture;
        bool used = false;
    };
    [[nodiscard]] TexturePtr stretch(SDL_Texture* texture, const Key& key);

    SDL_Renderer* target_;
    std::vector<Kept> kept_;
    std::vector<Key> askedBefore_;
    std::vector<Key> asked_;
};

} // namespace platform
