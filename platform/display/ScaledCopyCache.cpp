/*
 * Keeps stretched copies of textures between frames and, for opaque ones that prove to be
 * gradients, a compact form of their rows. find returns a kept copy or notes the request; if the
 * previous frame noted the same one, it has stretch render the copy, which may pass the pixels on
 * to rampRows. endFrame must run once a frame: it drops unused copies and makes this frame's
 * requests the ones that find compares with next.
 */
#include "platform/display/ScaledCopyCache.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform {

ScaledCopyCache::ScaledCopyCache(SDL_Renderer* target)
    : target_(target) {
    kept_.reserve(MAX_KEPT);
    // The reserved capacity is also the limit that find applies to a frame's requests. Both lists
    // need it because endFrame swaps them.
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
    // A request beyond the capacity is not noted, so the list never reallocates; that stretch only
    // has to wait for a frame with room.
    if (asked_.size() < asked_.capacity()) {
        asked_.push_back(key);
    }
    // Only the previous frame's list counts, so asking twice within one frame is no repeat. The
    // first frame gets null, the second gets the new copy at once.
    const bool repeated = std::find(askedBefore_.begin(), askedBefore_.end(), key) != askedBefore_.end();
    if (!repeated || kept_.size() >= MAX_KEPT) {
        return nullptr;
    }
    std::unique_ptr<Rows> rows;
    TexturePtr made = stretch(texture, key, opaque, rows);
    if (!made) {
        return nullptr;
    }
    // Marked as used from the start, or endFrame would drop it in the very frame it was made.
    kept_.push_back({key, std::move(made), std::move(rows), true});
    return kept_.back().texture.get();
}

const ScaledCopyCache::Rows* ScaledCopyCache::rowsOf(SDL_Texture* kept) const {
    for (const Kept& k : kept_) {
        if (k.texture.get() == kept) {
            return k.rows.get();
        }
    }
    return nullptr;
}

namespace {

// How two pixels differ, channel by channel: the largest difference and their sum.
struct Difference {
    int largest = 0;
    int sum = 0;
};
Difference difference(std::uint32_t a, std::uint32_t b) {
    Difference d;
    // Works byte by byte, so the order of the channels does not matter, and alpha counts like the
    // others.
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const int one =
            std::abs(static_cast<int>((a >> shift) & 0xFFU) - static_cast<int>((b >> shift) & 0xFFU));
        d.largest = std::max(d.largest, one);
        d.sum += one;
    }
    return d;
}

} // namespace

std::unique_ptr<ScaledCopyCache::Rows> ScaledCopyCache::rampRows(const std::uint32_t* pixels, int w, int h,
                                                                 int pitchPixels, int tolerance) {
    constexpr int MIN_WIDTH = 64;
    if (w < MIN_WIDTH || h <= 0) {
        return nullptr;
    }
    // The ramp grows at either end as rows move along it; row 0 starts in the middle.
    const int margin = h * MAX_ROW_SHIFT;
    // Each of the h - 1 rows after the first moves by at most MAX_ROW_SHIFT, so this margin on
    // both sides keeps every index in range.
    std::vector<std::uint32_t> ramp(static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(margin));
    std::vector<int> start(static_cast<std::size_t>(h));
    int low = margin;
    int high = margin + w; // [low, high) is filled
    std::copy_n(pixels, w, ramp.begin() + margin);
    start[0] = margin;
    for (int y = 1; y < h; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitchPixels;
        int best = -1;
        long bestError = 0;
        for (int step = -MAX_ROW_SHIFT; step <= MAX_ROW_SHIFT; ++step) {
            const int s = start[static_cast<std::size_t>(y - 1)] + step;
            // Only pixels already in the ramp can be compared. The previous row lies wholly inside
            // it, so at least w - MAX_ROW_SHIFT pixels overlap.
            const int from = std::max(s, low);
            const int to = std::min(s + w, high);
            long error = 0;
            bool fits = true;
            for (int i = from; i < to && fits; ++i) {
                // Compared with the stored ramp, not with the row above, so small differences
                // cannot add up from row to row.
                const std::uint32_t was = ramp[static_cast<std::size_t>(i)];
                const std::uint32_t is = row[i - s];
                const Difference d = difference(was, is);
                fits = d.largest <= tolerance;
                error += d.sum;
            }
            // On a tie the lowest step stays: a flat picture moves 3 pixels to the left on each
            // row, which the margin allows for.
            if (fits && (best < 0 || error < bestError)) {
                best = s;
                bestError = error;
            }
        }
        if (best < 0) {
            return nullptr;
        }
        // What the row holds beyond the ramp's ends extends it.
        for (int i = best; i < low; ++i) {
            ramp[static_cast<std::size_t>(i)] = row[i - best];
        }
        for (int i = std::max(high, best); i < best + w; ++i) {
            ramp[static_cast<std::size_t>(i)] = row[i - best];
        }
        low = std::min(low, best);
        high = std::max(high, best + w);
        start[static_cast<std::size_t>(y)] = best;
    }
    auto rows = std::make_unique<Rows>();
    rows->width = w;
    // Cuts off the unused margin. With w = 64 and h = 2 the margin is 6 and row 0 fills 6 to 70;
    // if row 1 fits best at 8, the ramp ends at 72, 66 pixels are kept and start becomes 0 and 2.
    rows->ramp.assign(ramp.begin() + low, ramp.begin() + high);
    for (int& s : start) {
        s -= low;
    }
    rows->start = std::move(start);
    return rows;
}

TexturePtr ScaledCopyCache::stretch(SDL_Texture* texture, const Key& key, bool opaque,
                                    std::unique_ptr<Rows>& rows) {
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
        // Without blending, the source pixels replace what the new texture holds, alpha included.
        // Full alpha modulation keeps a fade in progress out of the copy.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureScaleMode(texture, key.mode);
        const SDL_Rect whole{0, 0, key.w, key.h};
        ok = SDL_RenderCopy(target_, texture, &key.source, &whole) == 0;
        // Carries out the queued copy while the settings above still apply, before they are put
        // back.
        SDL_RenderFlush(target_);
        if (ok && opaque && format == SDL_PIXELFORMAT_ARGB8888) {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(key.w) *
                                              static_cast<std::size_t>(key.h));
            // Reads from the current render target, so it must come before the previous one is
            // restored. If it fails, rows stays null and the copy is kept all the same.
            if (SDL_RenderReadPixels(target_, &whole, format, pixels.data(), key.w * 4) == 0) {
                rows = rampRows(pixels.data(), key.w, key.h, key.w);
            }
        }
        SDL_SetTextureBlendMode(texture, blend);
        SDL_SetTextureAlphaMod(texture, alpha);
        SDL_SetTextureScaleMode(texture, mode);
    }
    // Done on failure too, and before the return below destroys the texture that was the target.
    SDL_SetRenderTarget(target_, previous);
    if (!ok) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(made.get(), SDL_BLENDMODE_BLEND);
    return made;
}

void ScaledCopyCache::endFrame() {
    // A copy dropped here must again be asked for in two frames running. A pointer from find
    // outlives the endFrame of its own frame, but the following one only if it was asked for
    // again.
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const Kept& k) { return !k.used; }),
                kept_.end());
    for (Kept& k : kept_) {
        k.used = false;
    }
    std::swap(askedBefore_, asked_);
    asked_.clear();
}

} // namespace platform
