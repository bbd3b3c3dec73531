/*
 * Draws a display tree through SDL. walk() carries matrix and alpha down the tree and turns each
 * picture into batched geometry or, when copies_ is set, into recorded commands. flush() closes
 * the current batch; execute() then cuts commands around later opaque ones, resolves where their
 * pixels come from and runs them, whole or in horizontal bands. Some commands write straight to
 * surface_, and SDL_RenderFlush has to come before each such write so that SDL's queued drawing
 * keeps its place. Commands point at texture entries and index shared buffers, so an entry's
 * pixels may change only once the commands naming it have run.
 */
#include "platform/display/Renderer.hpp"

#include "platform/display/AffineBlit.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Picture.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// One texel is enough to ask the backend whether it accepts a blend mode; the constructor drops
// the texture straight after asking.
TexturePtr probeTexture(SDL_Renderer* r) {
    return TexturePtr(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1));
}

bool isSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Rect sdlRect(const CopyPlan::Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

Uint8 alphaByte(float alpha) {
    return static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// GCC builds each marked function twice, for AVX2 and for the baseline, and the right one is
// picked when the program loads. Elsewhere the macro is empty and the vector types are lowered to
// whatever the target offers.
#define KEYRUSH_FILL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KEYRUSH_FILL_CLONES
#endif

// Eight pixels, and the same 32 bytes as two 8-bit channels in each pixel's 16-bit halves.
using Pixels8 = std::uint32_t __attribute__((vector_size(32)));
using Halves16 = std::uint16_t __attribute__((vector_size(32)));
#pragma GCC diagnostic ignored "-Wpsabi"

// One row of a colour blended over the target: channel = source x a + destination x keep in
// 16-bit lanes (keep = 256 - a on a 0..256 scale), where every product and sum stays below
// 65536. `addRB` and `addAG` hold the source's red-blue and alpha-green times a.
KEYRUSH_FILL_CLONES
void blendColourRow(std::uint32_t* row, int count, std::uint32_t addRB, std::uint32_t addAG,
                    std::uint32_t keep) {
    // Selects bytes 0 and 2 of a pixel, which leaves eight free bits above each for the products.
    constexpr std::uint32_t LANES = 0x00FF00FFU;
    // Multiplying by 0x10001 copies keep into both halves of each pixel: 128 becomes 0x00800080.
    // Adding a scalar to a zero vector spreads it over all eight pixels.
    const auto k = reinterpret_cast<Halves16>(Pixels8{} + keep * 0x10001U);
    const auto rbAdd = reinterpret_cast<Halves16>(Pixels8{} + addRB);
    const auto agAdd = reinterpret_cast<Halves16>(Pixels8{} + addAG);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        Pixels8 d;
        // memcpy rather than a vector pointer, because row + x need not lie on a 32-byte boundary.
        std::memcpy(&d, row + x, sizeof d);
        const Halves16 rb = (reinterpret_cast<Halves16>(d & LANES) * k + rbAdd) >> 8U;
        // Alpha and green belong in the high byte of their lanes, where the product already leaves
        // them, so they are masked below instead of being shifted down and up again.
        const Halves16 ag = reinterpret_cast<Halves16>((d >> 8U) & LANES) * k + agAdd;
        const Pixels8 out = reinterpret_cast<Pixels8>(rb) | (reinterpret_cast<Pixels8>(ag) & 0xFF00FF00U);
        std::memcpy(row + x, &out, sizeof out);
    }
    // The up to seven pixels left over, with the same sums in one 32-bit word. Full white over
    // white at a = 129 gives 255 x 129 + 255 x 127 = 65280, so the low lane does not carry into
    // the high one. The mask after the shift removes the upper lane's low bits, which slide into
    // the lower lane.
    for (; x < count; ++x) {
        const std::uint32_t d = row[x];
        const std::uint32_t rb = (((d & LANES) * keep + addRB) >> 8U) & LANES;
        const std::uint32_t ag = (((d >> 8U) & LANES) * keep + addAG) & 0xFF00FF00U;
        row[x] = rb | ag;
    }
}

// Opaque premultiplied RGBA bytes to 0xAARRGGBB: opaque, they are their own straight colour, so
// only the bytes move (red and blue swap places in the little-endian word).
KEYRUSH_FILL_CLONES
void copyOpaqueRow(const std::uint8_t* in, std::uint32_t* out, int count) {
    int x = 0;
    // The word masks below assume red is the lowest byte. On a big-endian machine this block is
    // left out and the byte-by-byte loop handles the whole row.
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= count; x += 8, in += 32) {
            Pixels8 p;
            std::memcpy(&p, in, sizeof p);
            // Bytes 10 20 30 FF (hexadecimal) load as 0xFF302010 and leave as 0xFF102030: alpha
            // and green stay, red and blue trade places.
            const Pixels8 q = (p & 0xFF00FF00U) | ((p & 0xFFU) << 16U) | ((p >> 16U) & 0xFFU);
            std::memcpy(out + x, &q, sizeof q);
        }
    }
    for (; x < count; ++x, in += 4) {
        out[x] = static_cast<std::uint32_t>(in[3]) << 24U | static_cast<std::uint32_t>(in[0]) << 16U |
                 static_cast<std::uint32_t>(in[1]) << 8U | static_cast<std::uint32_t>(in[2]);
    }
}

// The rows [top, bottom) of a rectangle; empty (w or h 0) when it has none there.
SDL_Rect rowsOf(const SDL_Rect& r, int top, int bottom) {
    // A rectangle at y 10 with height 20, asked for rows 0 to 16, gives y 10 and height 6.
    const int first = std::max(top, r.y);
    const int end = std::min(bottom, r.y + r.h);
    if (first >= end || r.w <= 0) {
        return {r.x, first, 0, 0};
    }
    return {r.x, first, r.w, end - first};
}

// How far from the picture's centre every texel a bilinear sample reads is opaque (0 when the
// middle is not), within the part `wide` x `high` that is drawn.
double opaqueMiddle(const PixelImage& px, double wide, double high) {
    // The radius starts at the distance to the nearest side of the drawn part, since a larger
    // circle would leave the picture. A fully opaque 100 x 100 picture starts at 50 and returns
    // 48.
    const double cx = px.width / 2.0;
    const double cy = px.height / 2.0;
    const double edge = std::min({cx, cy, wide - cx, high - cy});
    if (edge <= 0.0) {
        return 0.0;
    }
    double nearest = edge * edge;
    for (int y = 0; y < px.height; ++y) {
        const double dy = y + 0.5 - cy;
        // The distance is at least dy whatever the column, so this row cannot hold a nearer texel
        // and is skipped without being read.
        if (dy * dy >= nearest) {
            continue;
        }
        const std::uint8_t* row = px.rgba.data() + static_cast<std::size_t>(y) * px.stride();
        for (int x = 0; x < px.width; ++x) {
            if (row[static_cast<std::size_t>(x) * 4 + 3] != 255) {
                const double dx = x + 0.5 - cx;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
        }
    }
    // A sample reads the texels within a texel of it on either axis (less than 1.5 away).
    return std::max(0.0, std::sqrt(nearest) - 2.0);
}

} // namespace

// The surface's pixels held for writing, where SDL asks for a lock.
struct Renderer::SurfaceLock {
    // A null surface records that no lock was needed: ok is then true and the destructor has
    // nothing to undo. Users must check ok before touching the pixels.
    explicit SurfaceLock(SDL_Surface* s)
        : surface(SDL_MUSTLOCK(s) ? s : nullptr)
        , ok(surface == nullptr || SDL_LockSurface(surface) == 0) {}
    ~SurfaceLock() {
        if (surface != nullptr && ok) {
            SDL_UnlockSurface(surface);
        }
    }
    // A copy would unlock the same surface a second time.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    // Has to stay declared before ok, whose initialiser reads it.
    SDL_Surface* surface;
    bool ok;
};

// The composed mode is the one for premultiplied pixels: result = source + destination x (1 -
// source alpha), for colour and alpha alike. Whether the backend takes it decides how upload()
// packs pixels and how addQuad() colours its vertices.
Renderer::Renderer(SDL_Renderer* target, Paths paths)
    : target_(target)
    , blend_(SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                        SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD)) {
    if (TexturePtr probe = probeTexture(target_)) {
        premultiplied_ = SDL_SetTextureBlendMode(probe.get(), blend_) == 0;
    }
    // Without the custom mode SDL's ordinary blend is used, which multiplies colour by alpha
    // itself and so needs straight colours in the textures.
    if (!premultiplied_) {
        blend_ = SDL_BLENDMODE_BLEND;
    }
    if (isSoftware(target_) && !premultiplied_) {
        // Copies between surfaces of one format take SDL's plain and fastest blitters.
        textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
        // Recorded commands are used only on a software target with straight-alpha textures; in
        // the other cases walk() goes to addQuad() for each picture.
        copies_ = paths == Paths::Copies;
        if (copies_) {
            stretched_ = std::make_unique<ScaledCopyCache>(target_);
        }
    }
    // Room for 256 quads at four corners and six indices each. The reserves set no limit; the
    // buffers grow past them if a frame needs more.
    vertices_.reserve(4 * 256);
    indices_.reserve(6 * 256);
    commands_.reserve(512);
    spans_.reserve(512);
    gaps_.reserve(512);
    covers_.reserve(512);
    middles_.reserve(64);
    coverList_.reserve(512);
    parts_.reserve(512);
    ready_.reserve(2048);
    bandStart_.reserve(512);
    bandFill_.reserve(512);
    bandOrder_.reserve(8192);
    edges_.reserve(1024);
    open_.reserve(512);
    next_.reserve(512);
}

Renderer::~Renderer() = default;

void Renderer::clear(std::uint32_t rgb) {
    SDL_SetRenderDrawColor(target_, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), 255);
    SDL_RenderClear(target_);
}

// Both formats are 32-bit words with red, green and blue in the same bits, so the row writers can
// serve either. A null surface_ answers false, which sends callers to SDL.
bool Renderer::surfaceWritable() const {
    return surface_ != nullptr && (surface_->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                   surface_->format->format == SDL_PIXELFORMAT_RGB888);
}

// False means nothing was drawn and the caller has to use SDL instead. A rectangle wholly off the
// surface returns true, because there is nothing left to do.
bool Renderer::blendFillOnSurface(const SDL_Rect& rect, std::uint32_t rgb, std::uint8_t alpha) {
    if (!surfaceWritable()) {
        return false;
    }
    SDL_Rect r{};
    const SDL_Rect whole{0, 0, surface_->w, surface_->h};
    if (SDL_IntersectRect(&rect, &whole, &r) == SDL_FALSE) {
        return true;
    }
    // What SDL queued so far lands first; then the pixels are ours until the next drawing.
    SDL_RenderFlush(target_);
    const SurfaceLock lock(surface_);
    if (!lock.ok) {
        return false;
    }
    // SDL's blend, channel = source x a + destination x (1 - a) and alpha = a + destination x (1 - a),
    // two channels at a time in 16-bit lanes with the alpha on a 0..256 scale (off by one level at
    // most), which the compiler turns into vector code.
    const std::uint32_t a256 = alpha + (alpha >> 7U);
    // Alpha 255 was raised to 256, so keep is 0 and nothing of the target remains; alpha 128
    // became 129 and keeps 127; alpha 0 keeps all 256.
    const std::uint32_t keep = 256 - a256;
    const std::uint32_t sr = (rgb >> 16U) & 0xFFU;
    const std::uint32_t sg = (rgb >> 8U) & 0xFFU;
    const std::uint32_t sb = rgb & 0xFFU;
    // Each product is at most 255 x 256 = 65280 and fits its 16-bit half, so blue cannot spill
    // into red.
    const std::uint32_t addRB = ((sr * a256) << 16U) | (sb * a256);
    // The 255 in the alpha lane makes the result's alpha a + destination x (1 - a): the fill
    // counts as an opaque colour laid on with weight a.
    const std::uint32_t addAG = ((255U * a256) << 16U) | (sg * a256);
    for (int y = r.y; y < r.y + r.h; ++y) {
        blendColourRow(surfaceRow(y) + r.x, r.w, addRB, addAG, keep);
    }
    return true;
}

// The pitch is in bytes and may exceed four times the width, so the step to row y is made on a
// byte pointer before the cast.
std::uint32_t* Renderer::surfaceRow(int y) const {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface_->pitch);
}

// Overwrites without blending. surface_ is used unchecked here, so the caller tests
// surfaceWritable() first, as run() does.
void Renderer::fillOnSurface(const SDL_Rect& rect, std::uint32_t rgb) {
    SDL_Rect r{};
    const SDL_Rect whole{0, 0, surface_->w, surface_->h};
    if (SDL_IntersectRect(&rect, &whole, &r) == SDL_FALSE) {
        return;
    }
    SDL_RenderFlush(target_);
    const SurfaceLock lock(surface_);
    if (!lock.ok) {
        return;
    }
    // The colour is converted to the surface's format once, and the rows are then filled with that
    // one word.
    const Uint32 value = SDL_MapRGBA(surface_->format, static_cast<Uint8>(rgb >> 16U),
                                     static_cast<Uint8>(rgb >> 8U), static_cast<Uint8>(rgb), 255);
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::fill_n(surfaceRow(y) + r.x, r.w, value);
    }
}

// Clips an unstretched copy to the surface and to rows [top, bottom), moving the source by as much
// as the target was cut. A target at y 10 with height 50 and source y 0, in band 32 to 64, lands
// at y 32 with height 28 and reads from source row 22. False means there is nothing to copy.
bool Renderer::landing(const Command& c, int top, int bottom, int sourceW, int sourceH, SDL_Rect& from,
                       SDL_Rect& to) const {
    const int first = std::max(top, 0);
    const SDL_Rect band{0, first, surface_->w, std::min(bottom, surface_->h) - first};
    if (SDL_IntersectRect(&c.target, &band, &to) == SDL_FALSE) {
        return false;
    }
    from = {c.source.x + (to.x - c.target.x), c.source.y + (to.y - c.target.y), to.w, to.h};
    // A copy that would start left of or above the source's first pixel is dropped whole, before
    // any row pointer is formed.
    if (from.x < 0 || from.y < 0) {
        return false;
    }
    // A source smaller than the planned rectangle limits both sides alike, which keeps the copy
    // one to one and inside the source's buffer.
    from.w = to.w = std::min(to.w, sourceW - from.x);
    from.h = to.h = std::min(to.h, sourceH - from.y);
    return to.w > 0 && to.h > 0;
}

// Does the clipping, flushing and locking that the two direct copies share. copyRow gets the
// source row, the first source column, the place to write and the pixel count, once for each row
// while the lock is held.
template <class CopyRow>
void Renderer::copyRowsOnSurface(const Command& c, int top, int bottom, int sourceW, int sourceH,
                                 CopyRow&& copyRow) {
    SDL_Rect from{};
    SDL_Rect to{};
    if (!landing(c, top, bottom, sourceW, sourceH, from, to)) {
        return;
    }
    // Drawings still in SDL's queue belong beneath these rows; run later, they would paint over
    // them.
    SDL_RenderFlush(target_);
    const SurfaceLock lock(surface_);
    if (!lock.ok) {
        return;
    }
    for (int r = 0; r < to.h; ++r) {
        copyRow(from.y + r, from.x, surfaceRow(to.y + r) + to.x, to.w);
    }
}

// Reads the picture's own pixels, not its texture. They must be opaque, because premultiplied
// colours equal straight ones only at alpha 255, and c.pixels must have been set by resolve().
void Renderer::copyOnSurface(const Command& c, int top, int bottom) {
    const PixelImage& image = *c.pixels;
    copyRowsOnSurface(
        c, top, bottom, image.width, image.height, [&image](int y, int x, std::uint32_t* out, int count) {
            copyOpaqueRow(image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4, out,
                          count);
        });
}

void Renderer::copyRampOnSurface(const Command& c, int top, int bottom) {
    const ScaledCopyCache::Rows& rows = *c.rows;
    // Each row is found through rows.start, so nothing here relies on the kept rows following one
    // another in the ramp.
    copyRowsOnSurface(c, top, bottom, rows.width, static_cast<int>(rows.start.size()),
                      [&rows](int y, int x, std::uint32_t* out, int count) {
                          std::copy_n(rows.ramp.data() + rows.start[static_cast<std::size_t>(y)] + x, count,
                                      out);
                      });
}

void Renderer::render(Stage& stage) {
    if (copies_) {
        // The clear is the first command, so an opaque picture over everything does away with it.
        SDL_GetRendererOutputSize(target_, &targetW_, &targetH_);
        Command c;
        c.kind = CopyPlan::Kind::Fill;
        c.opaqueSource = true;
        c.rgb = stage.backgroundColor();
        c.target = {0, 0, targetW_, targetH_};
        commands_.push_back(c);
    } else {
        clear(stage.backgroundColor());
    }
    draw(stage, stage.deviceMatrix(), stage.displayScale(), stage.quality());
}

// Recording, closing the last batch and executing must come in this order: a batch still open when
// execute() ran would miss its place in the frame.
void Renderer::draw(DisplayObject& root, const Affine& toPixels, double displayScale, StageQuality quality) {
    scale_ = displayScale;
    quality_ = quality;
    // Read again for each drawing, since the target may have been resized in between.
    SDL_GetRendererOutputSize(target_, &targetW_, &targetH_);
    drawCalls_ = 0;
    quads_ = 0;
    walk(root, toPixels, 1.0f);
    flush();
    execute();
    // Comes after execute(), which is where this frame's stretches are looked up.
    if (stretched_) {
        stretched_->endFrame();
    }
    // Dropped pictures keep their textures until the next sweep, at most 120 drawings later. No
    // command points at an entry by this time.
    if (++frames_ % 120 == 0) {
        sweep();
    }
}

// An invisible or fully transparent node hides its whole subtree. Alpha multiplies on the way
// down: 0.5 inside 0.5 draws at 0.25. A node's own picture is handled before its children, so the
// children lie on top in list order.
void Renderer::walk(DisplayObject& node, const Affine& parent, float parentAlpha) {
    if (!node.visible()) {
        return;
    }
    const float alpha = parentAlpha * static_cast<float>(node.alpha());
    if (alpha <= 0.0f) {
        return;
    }
    // The node's own matrix is applied first and the parent's after it; the other order would move
    // children along the wrong axes under a turned parent.
    const Affine m = parent * node.localMatrix();
    const std::shared_ptr<Picture>& picture = node.picture(scale_, quality_);
    if (picture && !picture->pixels().empty()) {
        if (TextureEntry* entry = textureFor(picture)) {
            const bool smooth = node.smoothing() && quality_ == StageQuality::High;
            // The upright copy is tried first, then the turned one, and addQuad() takes what both
            // decline. Returning true means the picture is dealt with, even if none of it was on
            // the target.
            const bool copied = copies_ && (copyQuad(*entry, smooth, m, *picture, alpha) ||
                                            affineQuad(*entry, smooth, m, *picture, alpha));
            if (!copied) {
                addQuad(*entry, smooth, m, *picture, alpha);
            }
        }
    }
    if (Container* c = node.asContainer()) {
        for (const auto& child : c->children()) {
            walk(*child, m, alpha);
        }
    }
}

// Returns the entry with its texture holding the picture's current pixels, uploading when the
// version has moved on. Null means no texture could be made, and walk() then leaves that picture
// out.
Renderer::TextureEntry* Renderer::textureFor(const std::shared_ptr<Picture>& picture) {
    TextureEntry& entry = textures_[picture.get()];
    // The map is keyed by address, and a new picture may be allocated where a dead one stood.
    // Comparing owners both ways tells whether it is the same shared object; an expired owner does
    // not count as the same.
    const bool same =
        !entry.owner.owner_before(picture) && !picture.owner_before(entry.owner) && !entry.owner.expired();
    if (same && entry.texture && entry.version == picture->version()) {
        return &entry;
    }
    // Held drawings of the old pixels go first.
    const bool held = std::any_of(commands_.begin(), commands_.end(),
                                  [&entry](const Command& c) { return c.entry == &entry; });
    // Covers both the recorded commands and the batch still being collected. flush() comes first
    // so that the open batch is recorded, or drawn at once without commands, before execute()
    // empties the list.
    if (entry.texture && (held || batchEntry_ == &entry)) {
        flush();
        execute();
    }
    const PixelImage& px = picture->pixels();
    int w = 0;
    int h = 0;
    // A texture of the right size is kept and just gets new contents, so a picture redrawn at an
    // unchanged size costs an upload but no new texture.
    if (!same || !entry.texture || SDL_QueryTexture(entry.texture.get(), nullptr, nullptr, &w, &h) != 0 ||
        w != px.width || h != px.height) {
        entry.texture.reset(
            SDL_CreateTexture(target_, textureFormat_, SDL_TEXTUREACCESS_STATIC, px.width, px.height));
        // The new texture has no recorded filter; clearing the flag makes the next setScaleMode()
        // set one whatever the old texture had.
        entry.scaleModeSet = false;
        if (!entry.texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture.get(), blend_);
    }
    upload(entry, px);
    entry.owner = picture;
    entry.version = picture->version();
    // Numbers this upload. The opaque middle, the empty blocks, the faded copy and the kept
    // stretches are matched against the serial, so a new number is what makes them stale.
    entry.serial = ++serials_;
    ++uploads_;
    return &entry;
}

void Renderer::upload(TextureEntry& entry, const PixelImage& px) {
    if (premultiplied_) {
        SDL_UpdateTexture(entry.texture.get(), nullptr, px.rgba.data(), static_cast<int>(px.stride()));
        return;
    }
    // Straight alpha for the software blend, packed as the texture's format expects.
    const bool argb = textureFormat_ == SDL_PIXELFORMAT_ARGB8888;
    // packed_ is scratch space shared with fadedCopy(); its contents matter only until
    // SDL_UpdateTexture has copied them.
    packed_.resize(px.rgba.size() / 4);
    for (std::size_t i = 0, p = 0; i < px.rgba.size(); i += 4, ++p) {
        const unsigned a = px.rgba[i + 3];
        std::uint32_t c[3];
        for (std::size_t k = 0; k < 3; ++k) {
            // Divides alpha back out, rounded: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
            // Alpha 0 is handled apart because it would divide by zero, and the cap holds a colour
            // larger than its alpha to one byte.
            c[k] = a == 0 ? 0 : std::min(255u, (px.rgba[i + k] * 255u + a / 2) / a);
        }
        // The word is 0xAARRGGBB in the first case; in the second red is the lowest byte, which is
        // RGBA byte order on a little-endian machine.
        packed_[p] = argb ? (a << 24) | (c[0] << 16) | (c[1] << 8) | c[2]
                          : (a << 24) | (c[2] << 16) | (c[1] << 8) | c[0];
    }
    SDL_UpdateTexture(entry.texture.get(), nullptr, packed_.data(), static_cast<int>(px.stride()));
    // copyQuad() is what plans from the layout, and it runs only when copies_ is set.
    if (copies_) {
        entry.layout = TextureLayout(px);
    }
}

void Renderer::setScaleMode(TextureEntry& entry, bool smooth) {
    const SDL_ScaleMode mode = smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    // Leaving early when the filter is unchanged also avoids the flush below.
    if (entry.scaleModeSet && entry.scaleMode == mode) {
        return;
    }
    if (entry.scaleModeSet) {
        // The software renderer reads the mode when it runs its queue: draw what was queued first.
        SDL_RenderFlush(target_);
    }
    SDL_SetTextureScaleMode(entry.texture.get(), mode);
    entry.scaleMode = mode;
    entry.scaleModeSet = true;
}

// For drawing either the entry's texture or its faded copy. The faded copy has its own record of
// the filter because the main texture may be switched while the copy is not in use.
void Renderer::setScaleMode(TextureEntry& entry, bool smooth, SDL_Texture* drawn) {
    setScaleMode(entry, smooth);
    if (drawn == entry.faded.get() && entry.fadedScaleMode != entry.scaleMode) {
        SDL_RenderFlush(target_);
        SDL_SetTextureScaleMode(drawn, entry.scaleMode);
        entry.fadedScaleMode = entry.scaleMode;
    }
}

// Records an upright picture as one or more plain copies or fills, as plan_ divides it. Declines
// turned and mirrored pictures before anything is recorded.
bool Renderer::copyQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture,
                        float alpha) {
    if (m.b != 0.0 || m.c != 0.0 || m.a <= 0.0 || m.d <= 0.0) {
        return false; // turned or mirrored
    }
    const double ppu = picture.pixelsPerUnit();
    CopyPlan::Placement p;
    p.x = m.tx;
    p.y = m.ty;
    // A matrix of 2 pixels per unit over a picture of 2 texels per unit gives 1, which means no
    // stretching; 3 over 2 gives 1.5.
    p.pixelsPerTexelX = m.a / ppu;
    p.pixelsPerTexelY = m.d / ppu;
    p.texelsWide = picture.width() * ppu;
    p.texelsHigh = picture.height() * ppu;
    p.translucent = alpha < 1.0f;
    p.smooth = smooth;
    p.targetWidth = targetW_;
    p.targetHeight = targetH_;
    plan_.plan(entry.layout, p);
    const auto& copies = plan_.copies();
    if (copies.empty()) {
        return true; // nothing of it on the target
    }
    // Quads collected so far lie beneath this picture and must be recorded before it.
    flush();
    const Uint8 a8 = alphaByte(alpha);
    for (const CopyPlan::Copy& copy : copies) {
        Command c;
        c.kind = copy.kind;
        c.opaqueSource = copy.kind == CopyPlan::Kind::Opaque || copy.opaqueSource;
        c.smooth = smooth;
        c.alpha = a8;
        // At a drawing alpha of 128 and a picture alpha of 128, (16384 + 127) / 255 gives 64;
        // adding 127 rounds to nearest.
        if (copy.kind == CopyPlan::Kind::Fill) {
            // A translucent one-colour picture: its own alpha times the drawing's.
            c.alpha = static_cast<Uint8>((a8 * entry.layout.solidAlpha() + 127) / 255);
        }
        c.entry = &entry;
        c.rgb = entry.layout.solidColor().value_or(0);
        c.source = sdlRect(copy.source);
        c.target = sdlRect(copy.target);
        commands_.push_back(c);
    }
    // Counts the picture once, however many pieces it was recorded as.
    ++quads_;
    return true;
}

// Records a picture for the blitter that writes to the surface itself; without a writable surface
// it declines and the picture becomes geometry.
bool Renderer::affineQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture,
                          float alpha) {
    if (!surfaceWritable()) {
        return false;
    }
    const double ppu = picture.pixelsPerUnit();
    const Rect box = m.mapRect({0.0, 0.0, picture.width(), picture.height()});
    const SDL_Rect whole{0, 0, targetW_, targetH_};
    // Converting a double beyond int's range is undefined, so far-off or hugely enlarged corners
    // are held to a million pixels first.
    const auto clampInt = [](double v) {
        return static_cast<int>(std::clamp(v, -1e6, 1e6));
    };
    // The extra pixel makes up for moving the left edge down to a whole number: from 0.7 with
    // width 2.5 the box ends at 3.2, and 0 + 3 + 1 = 4 still takes in pixel 3.
    const SDL_Rect bounds{clampInt(std::floor(box.x)), clampInt(std::floor(box.y)),
                          clampInt(std::ceil(box.width)) + 1, clampInt(std::ceil(box.height)) + 1};
    SDL_Rect visible{};
    if (SDL_IntersectRect(&bounds, &whole, &visible) == SDL_FALSE) {
        return true; // nothing of it on the target
    }
    flush();
    Command c;
    c.affine = true;
    c.smooth = smooth;
    c.alpha = alphaByte(alpha);
    c.entry = &entry;
    c.target = visible;
    // The blitter works in texels, so they are first scaled to units and then carried by the
    // node's matrix to pixels.
    c.transform = m * Affine::scaling(1.0 / ppu, 1.0 / ppu);
    c.texelsWide = picture.width() * ppu;
    c.texelsHigh = picture.height() * ppu;
    addTurnedCovers(c, entry, picture);
    commands_.push_back(c);
    ++quads_;
    return true;
}

// Notes rectangles that a turned picture is sure to cover opaquely, so that execute() can cut
// earlier drawings around them. Small or translucent pictures get none and simply hide nothing.
void Renderer::addTurnedCovers(Command& c, TextureEntry& entry, const Picture& picture) {
    const double area = static_cast<double>(c.target.w) * c.target.h;
    if (!turnedCovers_ || c.alpha != 255 || area < 4.0 * MIN_COVER_PIXELS) {
        return;
    }
    // The scan reads the picture's alpha texel by texel, so its result is kept until the next
    // upload changes the serial.
    if (entry.coreFrom != entry.serial) {
        entry.core = opaqueMiddle(picture.pixels(), c.texelsWide, c.texelsHigh);
        entry.coreFrom = entry.serial;
    }
    // The middle maps to an ellipse no narrower than the circle of its smallest stretch; half a
    // pixel less for the rounding of sample positions.
    const Affine& m = c.transform;
    // The squared stretches along the matrix's two main axes add up to sum and multiply to det
    // squared, and least is the smaller stretch. Scaling by 2 and 3 gives sum 13 and det 6, so
    // sqrt((13 - 5) / 2) = 2.
    const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    const double det = m.determinant();
    const double least =
        std::sqrt(std::max(0.0, (sum - std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det))) / 2.0));
    const double radius = entry.core * least - 0.5;
    const PixelImage& px = picture.pixels();
    const Point centre = m.apply({px.width / 2.0, px.height / 2.0});
    // The largest square inside the circle has area 2 x radius squared; if even that is below the
    // smallest useful cover, the steps are not built.
    if (radius * radius * 2.0 < static_cast<double>(MIN_COVER_PIXELS)) {
        return;
    }
    // Nested upright rectangles, corners on the circle, so their union follows it in steps: a
    // pixel is in one when its centre is.
    constexpr int STEPS = 6;
    constexpr double QUARTER = 1.5707963267948966;
    c.firstCover = static_cast<int>(middles_.size());
    // The angles run from 7.5 to 82.5 degrees in steps of 15, from a wide, low rectangle to a
    // narrow, tall one.
    for (int k = 1; k <= STEPS; ++k) {
        const double angle = (k - 0.5) / STEPS * QUARTER;
        const double halfHigh = radius * std::sin(angle);
        const double halfWide = radius * std::cos(angle);
        // Pixel n has its centre at n + 0.5, hence the half taken off before rounding inwards. A
        // centre at 10 and a half height of 2 give rows 8 to 11, whose centres 8.5 to 11.5 lie
        // between 8 and 12.
        const auto py0 = static_cast<int>(std::ceil(centre.y - halfHigh - 0.5));
        const auto py1 = static_cast<int>(std::floor(centre.y + halfHigh - 0.5));
        const auto px0 = static_cast<int>(std::ceil(centre.x - halfWide - 0.5));
        const auto px1 = static_cast<int>(std::floor(centre.x + halfWide - 0.5));
        const SDL_Rect step{px0, py0, px1 - px0 + 1, py1 - py0 + 1};
        SDL_Rect inside{};
        if (step.w > 0 && step.h > 0 && SDL_IntersectRect(&step, &c.target, &inside) == SDL_TRUE) {
            middles_.push_back(inside);
        }
    }
    // The command stores a range of middles_, not copies, so that list must stay as it is until
    // execute() has run.
    c.coverCount = static_cast<int>(middles_.size()) - c.firstCover;
}

// Blends an unstretched translucent picture from its own pixels. Source and target sizes must
// match, since the source row is found by the same offset as the target row.
bool Renderer::blendOnSurface(const Command& c, int top, int bottom) {
    const SDL_Rect rows = rowsOf(c.target, top, bottom);
    if (rows.h == 0) {
        return true;
    }
    // What SDL queued so far lands first; then the pixels are ours until the next drawing.
    SDL_RenderFlush(target_);
    const SurfaceLock lock(surface_);
    if (!lock.ok) {
        return false;
    }
    AffineBlit::blendUpright(
        {static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch}, *c.pixels,
        c.source.x, c.source.y + (rows.y - c.target.y), c.source.w, rows.h, c.target.x, rows.y, c.alpha);
    return true;
}

void Renderer::drawAffine(const Command& c, int top, int bottom) {
    // c.target was clipped to the target when it was recorded, so after this the rows are both
    // inside the band and inside the surface.
    top = std::max(top, c.target.y);
    bottom = std::min(bottom, c.target.y + c.target.h);
    if (top >= bottom) {
        return;
    }
    // What SDL queued so far lands first; then the pixels are ours until the next drawing.
    SDL_RenderFlush(target_);
    const SurfaceLock lock(surface_);
    if (!lock.ok) {
        return;
    }
    // The band as a target of its own, its first row at the top: the map moves up with it.
    Affine m = c.transform;
    // With the band starting at row 64, a translation of 100 becomes 36, which is the same place
    // counted from the band's first row.
    m.ty -= top;
    // The blitter also reads the entry's blocks, which resolve() has built for the current upload
    // before this runs.
    AffineBlit::draw({surfaceRow(top), surface_->w, bottom - top, surface_->pitch},
                     {c.pixels, c.texelsWide, c.texelsHigh, &c.entry->blocks}, m, c.alpha, c.smooth);
}

// Adds the picture to the running geometry batch as four transformed corners. It handles whatever
// matrix comes, including turned and mirrored ones.
void Renderer::addQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture,
                       float alpha) {
    const double w = picture.width();
    const double h = picture.height();
    const Point p0 = m.apply({0.0, 0.0});
    const Point p1 = m.apply({w, 0.0});
    const Point p2 = m.apply({w, h});
    const Point p3 = m.apply({0.0, h});
    const double minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const double maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const double minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const double maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    // Tests the box around the four corners, so a turned picture is dropped only when its whole
    // box is outside.
    if (maxX < 0.0 || maxY < 0.0 || minX > targetW_ || minY > targetH_) {
        return; // off screen
    }
    SDL_Texture* texture = entry.texture.get();
    // One SDL_RenderGeometry call has a single texture and filter, so a change of either ends the
    // batch. flush() forgets the batch's texture, which is why the new one is set after it.
    if (texture != batchTexture_ || smooth != batchSmooth_) {
        flush();
        batchTexture_ = texture;
        batchEntry_ = &entry;
        batchSmooth_ = smooth;
    }
    // The picture's own extent in texels: a texture rasterised at a fractional size holds one
    // more, partly covered row or column that lies at the quad's edge, not inside it.
    const PixelImage& px = picture.pixels();
    const double ppu = picture.pixelsPerUnit();
    // A picture 10.5 units wide at one texel per unit has an 11-texel texture; the quad then stops
    // at 10.5 / 11, about 0.955, and does not squeeze the spare part in.
    const auto u1 = static_cast<float>(std::min(1.0, w * ppu / px.width));
    const auto v1 = static_cast<float>(std::min(1.0, h * ppu / px.height));
    const Uint8 a8 = alphaByte(alpha);
    // Premultiplied colours have to fade along with their alpha, so all four channels carry it;
    // straight colours stay whole and only alpha fades.
    const SDL_Color color = premultiplied_ ? SDL_Color{a8, a8, a8, a8} : SDL_Color{255, 255, 255, a8};
    // Indices count from the start of the shared vertex buffer, not from this batch, so the quad's
    // two triangles are offset by what is already there.
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back({{static_cast<float>(p0.x), static_cast<float>(p0.y)}, color, {0.0f, 0.0f}});
    vertices_.push_back({{static_cast<float>(p1.x), static_cast<float>(p1.y)}, color, {u1, 0.0f}});
    vertices_.push_back({{static_cast<float>(p2.x), static_cast<float>(p2.y)}, color, {u1, v1}});
    vertices_.push_back({{static_cast<float>(p3.x), static_cast<float>(p3.y)}, color, {0.0f, v1}});
    for (int i : {0, 1, 2, 0, 2, 3}) {
        indices_.push_back(base + i);
    }
    ++quads_;
}

// Ends the current batch. With copies_ it becomes a command that names a range of indices, and the
// vertices stay until execute() has drawn them; otherwise it is drawn now and the buffers are
// emptied. An empty batch leaves no trace.
void Renderer::flush() {
    if (batchTexture_ != nullptr && static_cast<int>(indices_.size()) > batchFirst_) {
        if (copies_) {
            Command c;
            c.geometry = true;
            c.smooth = batchSmooth_;
            c.entry = batchEntry_;
            c.first = batchFirst_;
            c.count = static_cast<int>(indices_.size()) - batchFirst_;
            commands_.push_back(c);
            // The next batch begins after the indices just recorded.
            batchFirst_ = static_cast<int>(indices_.size());
        } else {
            setScaleMode(*batchEntry_, batchSmooth_);
            SDL_RenderGeometry(target_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                               indices_.data(), static_cast<int>(indices_.size()));
            ++drawCalls_;
            vertices_.clear();
            indices_.clear();
        }
    }
    batchTexture_ = nullptr;
    batchEntry_ = nullptr;
}

// True means parts_ holds what is left of the command, possibly nothing if it is wholly hidden.
// False means parts_ was left alone and the command must be drawn whole.
bool Renderer::trimmed(std::size_t index) {
    // Only large drawings are worth the look: which of their pixels do opaque drawings that come
    // later not cover? Those are drawn, in rectangles; the rest never is.
    const Command& c = commands_[index];
    const SDL_Rect full{0, 0, targetW_, targetH_};
    SDL_Rect r{};
    // These can be cut exactly, because a piece of the target matches a piece of the source pixel
    // for pixel; a fill has no source to match.
    const bool oneToOne =
        c.kind == CopyPlan::Kind::Fill || c.kind == CopyPlan::Kind::Opaque ||
        (c.kind == CopyPlan::Kind::Blend && c.source.w == c.target.w && c.source.h == c.target.h);
    // A stretched opaque picture (a backdrop) is cut once its stretch is kept: its parts are then
    // plain copies of the kept pixels.
    const bool keptStretch = c.kind == CopyPlan::Kind::Scaled && c.opaqueSource && c.alpha == 255;
    if (c.geometry || c.affine || (!oneToOne && !keptStretch) || !SDL_IntersectRect(&c.target, &full, &r)) {
        return false;
    }
    // Smaller drawings (the rows of a soft circle) are cut around smaller covers too.
    const long area = static_cast<long>(r.w) * r.h;
    // Large means at least a thirty-second of the target: on 1280 x 720 that is 28800 pixels.
    const bool large = area * 32 >= static_cast<long>(targetW_) * targetH_;
    if (!large && (coverList_.empty() || coverList_.back().index <= index || area < SMALL_COVER_PIXELS)) {
        return false;
    }
    covers_.clear();
    // execute() fills coverList_ in command order, so it is sorted by index and the search lands
    // on the first cover drawn after this command. Earlier covers lie beneath it and hide nothing
    // of it.
    const auto later = std::upper_bound(coverList_.begin(), coverList_.end(), index,
                                        [](std::size_t i, const Cover& o) { return i < o.index; });
    for (auto o = later; o != coverList_.end(); ++o) {
        SDL_Rect part{};
        if (SDL_IntersectRect(&o->rect, &r, &part) &&
            static_cast<long>(part.w) * part.h >= (large ? MIN_COVER_PIXELS : SMALL_COVER_PIXELS)) {
            covers_.push_back(part);
        }
    }
    if (covers_.empty()) {
        return false;
    }
    SDL_Texture* kept = nullptr;
    // Looked up only now that some cover is known to cut the picture. A stretch without a kept
    // copy is left whole for resolve().
    if (keptStretch) {
        TextureEntry& e = *c.entry;
        setScaleMode(e, c.smooth);
        kept =
            stretched_->find(e.texture.get(), e.serial, c.source, c.target.w, c.target.h, e.scaleMode, true);
        if (kept == nullptr) {
            return false;
        }
    }
    // Bands between the covers' top and bottom edges; in each, what the covers leave of the row.
    // A piece left in several bands running is drawn once.
    edges_.clear();
    edges_.push_back(r.y);
    edges_.push_back(r.y + r.h);
    for (const SDL_Rect& o : covers_) {
        edges_.push_back(o.y);
        edges_.push_back(o.y + o.h);
    }
    // A cover over rows 20 to 50 of a target 100 rows high gives edges 0, 20, 50 and 100, hence
    // three bands. Removing duplicates avoids bands of no height.
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
    // Records one finished piece as a copy of the command with a smaller target and the source
    // moved to match. For a kept stretch the source is counted from the target's corner, because
    // the kept pixels begin there.
    const auto draw = [&](const Piece& piece, int bottom) {
        Command part = c;
        part.target = {piece.left, piece.top, piece.right - piece.left, bottom - piece.top};
        if (kept != nullptr) {
            // From the kept stretch, which matches the whole target one to one.
            part.kind = CopyPlan::Kind::Opaque;
            part.kept = kept;
            part.source = {part.target.x - c.target.x, part.target.y - c.target.y, part.target.w,
                           part.target.h};
        } else {
            part.source.x += part.target.x - c.target.x;
            part.source.y += part.target.y - c.target.y;
            part.source.w = part.target.w;
            part.source.h = part.target.h;
        }
        parts_.push_back(part);
    };
    open_.clear();
    for (std::size_t b = 0; b + 1 < edges_.size(); ++b) {
        const int top = edges_[b];
        const int bottom = edges_[b + 1];
        spans_.clear();
        for (const SDL_Rect& o : covers_) {
            // Cover edges are band edges, so a cover spans a band completely or not at all.
            if (o.y <= top && o.y + o.h >= bottom) {
                spans_.emplace_back(o.x, o.x + o.w);
            }
        }
        std::sort(spans_.begin(), spans_.end());
        gaps_.clear();
        // Walks the spans from left to right, remembering how far they reach. Spans 10 to 30 and
        // 20 to 50 across a width of 100 leave the gaps 0 to 10 and 50 to 100.
        int reached = r.x;
        for (const auto& [left, right] : spans_) {
            if (left > reached) {
                gaps_.emplace_back(reached, left);
            }
            reached = std::max(reached, right);
        }
        if (reached < r.x + r.w) {
            gaps_.emplace_back(reached, r.x + r.w);
        }
        // Pieces that do not go on into this band end at its top.
        next_.clear();
        // A piece goes on only if a gap with exactly its left and right edges exists here; a wider
        // or narrower gap begins a new piece.
        for (const Piece& piece : open_) {
            const bool goesOn =
                std::find(gaps_.begin(), gaps_.end(), std::pair{piece.left, piece.right}) != gaps_.end();
            if (goesOn) {
                next_.push_back(piece);
            } else {
                draw(piece, top);
            }
        }
        for (const auto& [left, right] : gaps_) {
            const bool open =
                std::any_of(next_.begin(), next_.end(), [left = left, right = right](const Piece& p) {
                    return p.left == left && p.right == right;
                });
            if (!open) {
                next_.push_back({left, right, top});
            }
        }
        std::swap(open_, next_);
    }
    // Pieces still open after the last band run to the bottom of the visible target.
    for (const Piece& piece : open_) {
        draw(piece, r.y + r.h);
    }
    return true;
}

// Runs the recorded commands in order and empties the list. With bands, resolved parts collect in
// ready_ and are drawn together; without them, each part is drawn as soon as it is resolved.
void Renderer::execute() {
    const bool banded = copies_ && bandRows_ > 0 && surfaceWritable() && targetH_ > bandRows_;
    ready_.clear();
    // What each drawing may be hidden by: later opaque drawings and turned pictures' middles.
    coverList_.clear();
    // This pass must finish before the first command is trimmed, since a command is cut around
    // those that come after it.
    for (std::size_t j = 0; j < commands_.size(); ++j) {
        const Command& o = commands_[j];
        if (o.affine) {
            for (int k = o.firstCover; k < o.firstCover + o.coverCount; ++k) {
                coverList_.push_back({j, middles_[static_cast<std::size_t>(k)]});
            }
        } else if (!o.geometry && o.opaqueSource && o.alpha == 255 &&
                   static_cast<long>(o.target.w) * o.target.h >= SMALL_COVER_PIXELS) {
            coverList_.push_back({j, o.target});
        }
    }
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        parts_.clear();
        if (!trimmed(i)) {
            parts_.push_back(commands_[i]);
        }
        for (Command& part : parts_) {
            if (banded && part.alpha < 255 && part.entry != nullptr && part.entry->faded &&
                part.entry->fadedAlpha != part.alpha) {
                // Its faded copy is about to be made again at another alpha: what reads the old
                // one is drawn first.
                SDL_Texture* faded = part.entry->faded.get();
                // Commands hold the texture, not a copy of it, so refilling it now would change
                // how the waiting ones look.
                if (std::any_of(ready_.begin(), ready_.end(),
                                [faded](const Command& c) { return c.texture == faded; })) {
                    drawReady();
                }
            }
            // False means the part's picture no longer exists, and the part is dropped.
            if (!resolve(part)) {
                continue;
            }
            if (banded) {
                ready_.push_back(part);
            } else {
                run(part, 0, targetH_);
            }
        }
    }
    // Without bands ready_ is empty here and this does nothing, so bandRows_ is not divided by
    // when it is 0.
    drawReady();
    // The commands go together with the covers, vertices and indices they refer to; clearing one
    // list without the others would leave stale ranges.
    commands_.clear();
    middles_.clear();
    coverList_.clear();
    if (copies_) {
        vertices_.clear();
        indices_.clear();
        batchFirst_ = 0;
    }
}

void Renderer::drawReady() {
    // Drawings that cannot be cut to a band exactly (a stretch, SDL's geometry) are drawn whole,
    // after all before them and before all after them.
    std::size_t first = 0;
    for (std::size_t i = 0; i < ready_.size(); ++i) {
        // For A, B, a whole W and then C, this runs A and B in bands, then W, then C in bands, so
        // the paint order holds across W.
        if (ready_[i].whole) {
            runBands(first, i);
            run(ready_[i], 0, targetH_);
            first = i + 1;
        }
    }
    runBands(first, ready_.size());
    ready_.clear();
}

void Renderer::runBands(std::size_t first, std::size_t last) {
    if (first >= last) {
        return;
    }
    // Each band's drawings in the frame's order, listed once (a counting sort by band) so that a
    // band does not look through the drawings that miss it.
    const int bands = (targetH_ + bandRows_ - 1) / bandRows_;
    // Finds the first and last band a drawing touches. Rows 50 to 130 in bands of 64 give bands 0
    // to 2, the last from row 129. False means it has no pixels in the target's rows, and b0 and
    // b1 are then not to be used.
    const auto bandsOf = [this](const Command& c, int& b0, int& b1) {
        const int y0 = std::max(c.target.y, 0);
        const int y1 = std::min(c.target.y + c.target.h, targetH_);
        b0 = y0 / bandRows_;
        b1 = (y1 - 1) / bandRows_;
        return y0 < y1 && c.target.w > 0;
    };
    // Band b is counted in slot b + 1, so that the running sum turns counts into start positions:
    // counts 2, 0 and 3 become 0, 2, 2, 5.
    bandStart_.assign(static_cast<std::size_t>(bands) + 1, 0);
    for (std::size_t i = first; i < last; ++i) {
        int b0 = 0;
        int b1 = 0;
        if (bandsOf(ready_[i], b0, b1)) {
            for (int b = b0; b <= b1; ++b) {
                ++bandStart_[static_cast<std::size_t>(b) + 1];
            }
        }
    }
    for (std::size_t b = 1; b < bandStart_.size(); ++b) {
        bandStart_[b] += bandStart_[b - 1];
    }
    // The write positions advance as the lists are filled, so they are a copy; bandStart_ must
    // still mark each list's limits for the loop below.
    bandFill_.assign(bandStart_.begin(), bandStart_.end() - 1);
    bandOrder_.resize(static_cast<std::size_t>(bandStart_.back()));
    // Going through the drawings in order again puts each band's list in paint order without
    // sorting.
    for (std::size_t i = first; i < last; ++i) {
        int b0 = 0;
        int b1 = 0;
        if (bandsOf(ready_[i], b0, b1)) {
            for (int b = b0; b <= b1; ++b) {
                bandOrder_[static_cast<std::size_t>(bandFill_[static_cast<std::size_t>(b)]++)] = i;
            }
        }
    }
    for (int b = 0; b < bands; ++b) {
        const int top = b * bandRows_;
        const int bottom = std::min(targetH_, top + bandRows_);
        for (int k = bandStart_[static_cast<std::size_t>(b)]; k < bandStart_[static_cast<std::size_t>(b) + 1];
             ++k) {
            run(ready_[bandOrder_[static_cast<std::size_t>(k)]], top, bottom);
        }
    }
}

// Decides, before any band is drawn, where a command's pixels come from: the picture itself, the
// entry's texture, a faded copy or a kept stretch. run() reads the choice from pixels, texture and
// rows, so it can be repeated for each band.
bool Renderer::resolve(Command& c) {
    ++drawCalls_;
    if (c.geometry) {
        c.whole = true;
        return true;
    }
    // A fill needs neither picture nor texture, and returning here matters because the background
    // fill has no entry.
    if (c.kind == CopyPlan::Kind::Fill && !c.affine) {
        return true;
    }
    const std::shared_ptr<Picture> picture = c.entry->owner.lock();
    c.pixels = picture ? &picture->pixels() : nullptr;
    if (c.affine) {
        if (c.pixels == nullptr) {
            return false;
        }
        TextureEntry& e = *c.entry;
        // The map of empty blocks is rebuilt only after an upload has changed the serial.
        if (e.blocksFrom != e.serial) {
            e.blocks = EmptyBlocks(*c.pixels);
            e.blocksFrom = e.serial;
        }
        return true;
    }
    const bool oneToOne = c.source.w == c.target.w && c.source.h == c.target.h;
    // texture is left null on this path, which is how run() knows to blend from the pixels.
    if (c.kind == CopyPlan::Kind::Blend && c.pixels != nullptr && oneToOne && surfaceWritable()) {
        return true;
    }
    if (c.kept != nullptr) {
        c.texture = c.kept;
        c.rows = stretched_->rowsOf(c.kept);
        return true;
    }
    TextureEntry& e = *c.entry;
    SDL_Texture* texture = e.texture.get();
    std::uint64_t serial = e.serial;
    // The faded copy has the alpha worked into its pixels, so the command goes on as if fully
    // opaque, under the copy's own serial. If no copy can be made, the alpha stays and SDL applies
    // it while drawing.
    if (c.alpha < 255) {
        if (SDL_Texture* faded = fadedCopy(e, c.alpha)) {
            texture = faded;
            serial = e.fadedSerial;
            c.alpha = 255;
        }
    }
    c.texture = texture;
    if (c.kind == CopyPlan::Kind::Scaled) {
        // Set before the lookup because the filter is part of what the kept stretch is matched by.
        setScaleMode(e, c.smooth, texture);
        // A stretch seen last frame too is drawn from its kept copy, one to one (an opaque one
        // by a plain copy, which is several times faster than SDL's stretch).
        SDL_Texture* kept =
            stretched_->find(texture, serial, c.source, c.target.w, c.target.h, e.scaleMode, c.opaqueSource);
        if (kept != nullptr) {
            c.texture = kept;
            // The kept copy is already at the target's size, so the source becomes the same size
            // and the drawing can be cut into bands.
            c.source = {0, 0, c.target.w, c.target.h};
            c.rows = c.opaqueSource && c.alpha == 255 ? stretched_->rowsOf(kept) : nullptr;
            return true;
        }
        // With no kept copy SDL has to stretch it in one go, so drawReady() must not cut it.
        c.whole = true;
    }
    return true;
}

// Draws the rows [top, bottom) of a resolved command. The direct writers come first where their
// conditions hold, and SDL's copy or fill takes the rest. Geometry ignores the limits, which works
// because resolve() marks it whole.
void Renderer::run(const Command& c, int top, int bottom) {
    if (c.affine) {
        drawAffine(c, top, bottom);
        return;
    }
    if (c.geometry) {
        setScaleMode(*c.entry, c.smooth);
        SDL_RenderGeometry(target_, c.entry->texture.get(), vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data() + c.first, c.count);
        return;
    }
    const SDL_Rect rows = rowsOf(c.target, top, bottom);
    if (rows.h == 0) {
        return;
    }
    if (c.kind == CopyPlan::Kind::Fill) {
        if (c.opaqueSource && c.alpha == 255 && surfaceWritable()) {
            fillOnSurface(rows, c.rgb);
            return;
        }
        // A false return means nothing was blended, so the SDL fill below still has to draw it.
        if (!c.opaqueSource && c.alpha < 255 && blendFillOnSurface(rows, c.rgb, c.alpha)) {
            return;
        }
        SDL_SetRenderDrawBlendMode(target_, c.opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target_, static_cast<Uint8>(c.rgb >> 16), static_cast<Uint8>(c.rgb >> 8),
                               static_cast<Uint8>(c.rgb), c.alpha);
        SDL_RenderFillRect(target_, &rows);
        return;
    }
    const bool oneToOne = c.source.w == c.target.w && c.source.h == c.target.h;
    if (c.texture == nullptr) {
        if (c.kind == CopyPlan::Kind::Blend && c.pixels != nullptr) {
            blendOnSurface(c, top, bottom);
        }
        return;
    }
    TextureEntry* e = c.entry;
    // Tells the entry's own texture from a faded or kept one; only the first has the same pixels
    // as the picture, so only it may be replaced by a copy straight from them.
    const bool own = e != nullptr && c.texture == e->texture.get();
    if (own && oneToOne && c.kind == CopyPlan::Kind::Opaque && c.alpha == 255 && c.pixels != nullptr &&
        surfaceWritable() && surface_->format->format == SDL_PIXELFORMAT_ARGB8888) {
        copyOnSurface(c, top, bottom);
        return;
    }
    // rows is set only for opaque kept stretches, whose pixels can be written over the target
    // without blending.
    if (c.rows != nullptr && oneToOne && c.opaqueSource && c.alpha == 255 && surfaceWritable() &&
        surface_->format->format == SDL_PIXELFORMAT_ARGB8888) {
        copyRampOnSurface(c, top, bottom);
        return;
    }
    SDL_Rect source = c.source;
    SDL_Rect target = c.target;
    // Cuts the copy to the band by moving the source down as many rows as the target. A stretch
    // skips this and keeps its full rectangles.
    if (oneToOne) {
        source.y += rows.y - c.target.y;
        source.h = rows.h;
        target = rows;
    } else if (e != nullptr && c.kind == CopyPlan::Kind::Scaled) {
        // Drawn whole; its texture may have been drawn with another filter since it was planned.
        setScaleMode(*e, c.smooth, c.texture);
    }
    SDL_SetTextureBlendMode(c.texture, c.opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(c.texture, c.alpha);
    SDL_RenderCopy(target_, c.texture, &source, &target);
    if (own) {
        // Geometry takes its alpha from the vertices and its blend from the texture.
        SDL_SetTextureBlendMode(c.texture, blend_);
        SDL_SetTextureAlphaMod(c.texture, 255);
    }
}

// Returns the entry's one faded copy, refilled when the alpha differs and created anew when the
// picture has been uploaded again. Null means the picture is gone or no texture could be made.
SDL_Texture* Renderer::fadedCopy(TextureEntry& entry, Uint8 alpha) {
    if (entry.faded && entry.fadedFrom == entry.serial && entry.fadedAlpha == alpha) {
        return entry.faded.get();
    }
    const std::shared_ptr<Picture> picture = entry.owner.lock();
    if (!picture) {
        return nullptr;
    }
    const PixelImage& px = picture->pixels();
    // With an unchanged serial the size is unchanged too, so another alpha only rewrites the
    // existing texture.
    if (!entry.faded || entry.fadedFrom != entry.serial) {
        entry.faded.reset(
            SDL_CreateTexture(target_, textureFormat_, SDL_TEXTUREACCESS_STATIC, px.width, px.height));
        if (!entry.faded) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.faded.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.faded.get(), entry.scaleMode);
        entry.fadedScaleMode = entry.scaleMode;
    }
    packed_.resize(px.rgba.size() / 4);
    for (std::size_t i = 0, p = 0; i < px.rgba.size(); i += 4, ++p) {
        const unsigned a = px.rgba[i + 3];
        std::uint32_t rgb[3];
        for (std::size_t k = 0; k < 3; ++k) {
            rgb[k] = a == 0 ? 0 : std::min(255u, (px.rgba[i + k] * 255u + a / 2) / a);
        }
        // Alpha 200 faded by 128 gives (25600 + 127) / 255 = 100. The colours are straight and are
        // not faded.
        const unsigned faded = (a * alpha + 127u) / 255u;
        packed_[p] = (faded << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    SDL_UpdateTexture(entry.faded.get(), nullptr, packed_.data(), static_cast<int>(px.stride()));
    entry.fadedFrom = entry.serial;
    entry.fadedAlpha = alpha;
    // A serial of its own, new at each refill, keeps a stretch made at the earlier alpha from
    // being taken for this one.
    entry.fadedSerial = ++serials_;
    return entry.faded.get();
}

// Frees the textures of pictures that nobody holds any more. It must not run while commands are
// recorded, since they point at these entries.
void Renderer::sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            // erase() returns the next position; advancing the erased iterator would be undefined.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
