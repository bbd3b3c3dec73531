#pragma once

#include "platform/display/SdlHandles.hpp"

#include <cstdint>
#include <memory>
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
    // A kept opaque stretch whose every row is, within a level per channel, a run of one long ramp
    // of pixels (a linear gradient, at any slant): row y is ramp[start[y]] to ramp[start[y] + width).
    // Drawn from it, a backdrop costs writing the screen, not reading a screen-sized picture too.
    struct Rows {
        int width = 0;
        std::vector<std::uint32_t> ramp; // in the texture's format
        std::vector<int> start;
    };
    // The rows of a kept texture, or null when it is not such a stretch.
    [[nodiscard]] const Rows* rowsOf(SDL_Texture* kept) const;
    // Rows of `pixels` as runs of one ramp, each within `tolerance` of the pixel; null when some row
    // is not (or the picture is too narrow to tell). Rows move along the ramp by at most
    // `MAX_ROW_SHIFT` pixels from one row to the next.
    [[nodiscard]] static std::unique_ptr<Rows> rampRows(const std::uint32_t* pixels, int w, int h,
                                                        int pitchPixels, int tolerance = 1);
    static constexpr int MAX_ROW_SHIFT = 3;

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
        std::unique_ptr<Rows> rows;
        bool used = false;
    };
    [[nodiscard]] TexturePtr stretch(SDL_Texture* texture, const Key& key, bool opaque,
                                     std::unique_ptr<Rows>& rows);

    SDL_Renderer* target_;
    std::vector<Kept> kept_;
    std::vector<Key> askedBefore_;
    std::vector<Key> asked_;
};

} // namespace platform
