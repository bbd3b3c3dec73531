#include "platform/display/Renderer.hpp"

#include "platform/display/AffineBlit.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Picture.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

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

} // namespace

Renderer::Renderer(SDL_Renderer* target, Paths paths)
    : target_(target)
    , blend_(SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                        SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD)) {
    if (TexturePtr probe = probeTexture(target_)) {
        premultiplied_ = SDL_SetTextureBlendMode(probe.get(), blend_) == 0;
    }
    if (!premultiplied_) {
        blend_ = SDL_BLENDMODE_BLEND;
    }
    if (isSoftware(target_) && !premultiplied_) {
        // Copies between surfaces of one format take SDL's plain and fastest blitters.
        textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
        copies_ = paths == Paths::Copies;
        if (copies_) {
            stretched_ = std::make_unique<ScaledCopyCache>(target_);
        }
    }
    vertices_.reserve(4 * 256);
    indices_.reserve(6 * 256);
    commands_.reserve(512);
    spans_.reserve(512);
    gaps_.reserve(512);
    covers_.reserve(512);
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

bool Renderer::surfaceWritable() const {
    return surface_ != nullptr && (surface_->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                   surface_->format->format == SDL_PIXELFORMAT_RGB888);
}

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
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return false;
    }
    // SDL's blend, channel = source x a + destination x (1 - a) and alpha = a + destination x (1 - a),
    // two channels at a time in 16-bit lanes with the alpha on a 0..256 scale (off by one level at
    // most), which the compiler turns into vector code.
    const std::uint32_t a256 = alpha + (alpha >> 7U);
    const std::uint32_t keep = 256 - a256;
    const std::uint32_t sr = (rgb >> 16U) & 0xFFU;
    const std::uint32_t sg = (rgb >> 8U) & 0xFFU;
    const std::uint32_t sb = rgb & 0xFFU;
    const std::uint32_t addRB = ((sr * a256) << 16U) | (sb * a256);
    const std::uint32_t addAG = ((255U * a256) << 16U) | (sg * a256);
    auto* base = static_cast<std::uint8_t*>(surface_->pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * surface_->pitch) + r.x;
        for (int x = 0; x < r.w; ++x) {
            const std::uint32_t d = row[x];
            const std::uint32_t rb = (((d & 0x00FF00FFU) * keep + addRB) >> 8U) & 0x00FF00FFU;
            const std::uint32_t ag = (((d >> 8U) & 0x00FF00FFU) * keep + addAG) & 0xFF00FF00U;
            row[x] = rb | ag;
        }
    }
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
    return true;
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

void Renderer::draw(DisplayObject& root, const Affine& toPixels, double displayScale, StageQuality quality) {
    scale_ = displayScale;
    quality_ = quality;
    SDL_GetRendererOutputSize(target_, &targetW_, &targetH_);
    drawCalls_ = 0;
    quads_ = 0;
    walk(root, toPixels, 1.0f);
    flush();
    execute();
    if (stretched_) {
        stretched_->endFrame();
    }
    if (++frames_ % 120 == 0) {
        sweep();
    }
}

void Renderer::walk(DisplayObject& node, const Affine& parent, float parentAlpha) {
    if (!node.visible()) {
        return;
    }
    const float alpha = parentAlpha * static_cast<float>(node.alpha());
    if (alpha <= 0.0f) {
        return;
    }
    const Affine m = parent * node.localMatrix();
    const std::shared_ptr<Picture>& picture = node.picture(scale_, quality_);
    if (picture && !picture->pixels().empty()) {
        if (TextureEntry* entry = textureFor(picture)) {
            const bool smooth = node.smoothing() && quality_ == StageQuality::High;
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

Renderer::TextureEntry* Renderer::textureFor(const std::shared_ptr<Picture>& picture) {
    TextureEntry& entry = textures_[picture.get()];
    const bool same =
        !entry.owner.owner_before(picture) && !picture.owner_before(entry.owner) && !entry.owner.expired();
    if (same && entry.texture && entry.version == picture->version()) {
        return &entry;
    }
    // Held drawings of the old pixels go first.
    const bool held = std::any_of(commands_.begin(), commands_.end(),
                                  [&entry](const Command& c) { return c.entry == &entry; });
    if (entry.texture && (held || batchEntry_ == &entry)) {
        flush();
        execute();
    }
    const PixelImage& px = picture->pixels();
    int w = 0;
    int h = 0;
    if (!same || !entry.texture || SDL_QueryTexture(entry.texture.get(), nullptr, nullptr, &w, &h) != 0 ||
        w != px.width || h != px.height) {
        entry.texture.reset(
            SDL_CreateTexture(target_, textureFormat_, SDL_TEXTUREACCESS_STATIC, px.width, px.height));
        entry.scaleModeSet = false;
        if (!entry.texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture.get(), blend_);
    }
    upload(entry, px);
    entry.owner = picture;
    entry.version = picture->version();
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
    packed_.resize(px.rgba.size() / 4);
    for (std::size_t i = 0, p = 0; i < px.rgba.size(); i += 4, ++p) {
        const unsigned a = px.rgba[i + 3];
        std::uint32_t c[3];
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] = a == 0 ? 0 : std::min(255u, (px.rgba[i + k] * 255u + a / 2) / a);
        }
        packed_[p] = argb ? (a << 24) | (c[0] << 16) | (c[1] << 8) | c[2]
                          : (a << 24) | (c[2] << 16) | (c[1] << 8) | c[0];
    }
    SDL_UpdateTexture(entry.texture.get(), nullptr, packed_.data(), static_cast<int>(px.stride()));
    if (copies_) {
        entry.layout = TextureLayout(px);
    }
}

void Renderer::setScaleMode(TextureEntry& entry, bool smooth) {
    const SDL_ScaleMode mode = smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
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

bool Renderer::copyQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture,
                        float alpha) {
    if (m.b != 0.0 || m.c != 0.0 || m.a <= 0.0 || m.d <= 0.0) {
        return false; // turned or mirrored
    }
    const double ppu = picture.pixelsPerUnit();
    CopyPlan::Placement p;
    p.x = m.tx;
    p.y = m.ty;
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
    flush();
    const Uint8 a8 = alphaByte(alpha);
    for (const CopyPlan::Copy& copy : copies) {
        Command c;
        c.kind = copy.kind;
        c.opaqueSource = copy.kind == CopyPlan::Kind::Opaque || copy.opaqueSource;
        c.smooth = smooth;
        c.alpha = a8;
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
    ++quads_;
    return true;
}

bool Renderer::affineQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture,
                          float alpha) {
    if (!surfaceWritable()) {
        return false;
    }
    const double ppu = picture.pixelsPerUnit();
    const Rect box = m.mapRect({0.0, 0.0, picture.width(), picture.height()});
    const SDL_Rect whole{0, 0, targetW_, targetH_};
    const auto clampInt = [](double v) {
        return static_cast<int>(std::clamp(v, -1e6, 1e6));
    };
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
    c.transform = m * Affine::scaling(1.0 / ppu, 1.0 / ppu);
    commands_.push_back(c);
    ++quads_;
    return true;
}

bool Renderer::blendOnSurface(const Command& c) {
    if (!surfaceWritable() || c.source.w != c.target.w || c.source.h != c.target.h) {
        return false;
    }
    const std::shared_ptr<Picture> picture = c.entry->owner.lock();
    if (!picture) {
        return false;
    }
    // What SDL queued so far lands first; then the pixels are ours until the next drawing.
    SDL_RenderFlush(target_);
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return false;
    }
    AffineBlit::blendUpright(
        {static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch},
        picture->pixels(), c.source.x, c.source.y, c.source.w, c.source.h, c.target.x, c.target.y, c.alpha);
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
    return true;
}

void Renderer::drawAffine(const Command& c) {
    const std::shared_ptr<Picture> picture = c.entry->owner.lock();
    if (!picture) {
        return;
    }
    // What SDL queued so far lands first; then the pixels are ours until the next drawing.
    SDL_RenderFlush(target_);
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
        return;
    }
    const double ppu = picture->pixelsPerUnit();
    TextureEntry& e = *c.entry;
    if (e.blocksFrom != e.serial) {
        e.blocks = EmptyBlocks(picture->pixels());
        e.blocksFrom = e.serial;
    }
    AffineBlit::draw(
        {static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch},
        {&picture->pixels(), picture->width() * ppu, picture->height() * ppu, &e.blocks}, c.transform,
        c.alpha, c.smooth);
    if (SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
}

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
    if (maxX < 0.0 || maxY < 0.0 || minX > targetW_ || minY > targetH_) {
        return; // off screen
    }
    SDL_Texture* texture = entry.texture.get();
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
    const auto u1 = static_cast<float>(std::min(1.0, w * ppu / px.width));
    const auto v1 = static_cast<float>(std::min(1.0, h * ppu / px.height));
    const Uint8 a8 = alphaByte(alpha);
    const SDL_Color color = premultiplied_ ? SDL_Color{a8, a8, a8, a8} : SDL_Color{255, 255, 255, a8};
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

bool Renderer::trimmed(std::size_t index) {
    // Only large drawings are worth the look: which of their pixels do opaque drawings that come
    // later not cover? Those are drawn, in rectangles; the rest never is.
    const Command& c = commands_[index];
    const SDL_Rect full{0, 0, targetW_, targetH_};
    SDL_Rect r{};
    const bool oneToOne =
        c.kind == CopyPlan::Kind::Fill || c.kind == CopyPlan::Kind::Opaque ||
        (c.kind == CopyPlan::Kind::Blend && c.source.w == c.target.w && c.source.h == c.target.h);
    // A stretched opaque picture (a backdrop) is cut once its stretch is kept: its parts are then
    // plain copies of the kept pixels.
    const bool keptStretch = c.kind == CopyPlan::Kind::Scaled && c.opaqueSource && c.alpha == 255;
    if (c.geometry || c.affine || (!oneToOne && !keptStretch) || !SDL_IntersectRect(&c.target, &full, &r) ||
        static_cast<long>(r.w) * r.h * 32 < static_cast<long>(targetW_) * targetH_) {
        return false;
    }
    covers_.clear();
    for (std::size_t j = index + 1; j < commands_.size(); ++j) {
        const Command& o = commands_[j];
        SDL_Rect part{};
        if (o.geometry || o.affine || !o.opaqueSource || o.alpha != 255 ||
            !SDL_IntersectRect(&o.target, &r, &part) ||
            static_cast<long>(part.w) * part.h < MIN_COVER_PIXELS) {
            continue;
        }
        covers_.push_back(part);
    }
    if (covers_.empty()) {
        return false;
    }
    SDL_Texture* kept = nullptr;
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
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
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
        run(part);
    };
    open_.clear();
    for (std::size_t b = 0; b + 1 < edges_.size(); ++b) {
        const int top = edges_[b];
        const int bottom = edges_[b + 1];
        spans_.clear();
        for (const SDL_Rect& o : covers_) {
            if (o.y <= top && o.y + o.h >= bottom) {
                spans_.emplace_back(o.x, o.x + o.w);
            }
        }
        std::sort(spans_.begin(), spans_.end());
        gaps_.clear();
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
    for (const Piece& piece : open_) {
        draw(piece, r.y + r.h);
    }
    return true;
}

void Renderer::execute() {
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (!trimmed(i)) {
            run(commands_[i]);
        }
    }
    commands_.clear();
    if (copies_) {
        vertices_.clear();
        indices_.clear();
        batchFirst_ = 0;
    }
}

void Renderer::run(const Command& c) {
    ++drawCalls_;
    if (c.affine) {
        drawAffine(c);
        return;
    }
    if (c.geometry) {
        setScaleMode(*c.entry, c.smooth);
        SDL_RenderGeometry(target_, c.entry->texture.get(), vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data() + c.first, c.count);
        return;
    }
    if (c.kind == CopyPlan::Kind::Fill) {
        if (!c.opaqueSource && c.alpha < 255 && blendFillOnSurface(c.target, c.rgb, c.alpha)) {
            return;
        }
        SDL_SetRenderDrawBlendMode(target_, c.opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target_, static_cast<Uint8>(c.rgb >> 16), static_cast<Uint8>(c.rgb >> 8),
                               static_cast<Uint8>(c.rgb), c.alpha);
        SDL_RenderFillRect(target_, &c.target);
        return;
    }
    if (c.kind == CopyPlan::Kind::Blend && blendOnSurface(c)) {
        return;
    }
    if (c.kept != nullptr) {
        SDL_SetTextureBlendMode(c.kept, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(c.kept, 255);
        SDL_RenderCopy(target_, c.kept, &c.source, &c.target);
        return;
    }
    TextureEntry& e = *c.entry;
    SDL_Texture* texture = e.texture.get();
    std::uint64_t serial = e.serial;
    Uint8 alpha = c.alpha;
    if (alpha < 255) {
        if (SDL_Texture* faded = fadedCopy(e, alpha)) {
            texture = faded;
            serial = e.fadedSerial;
            alpha = 255;
        }
    }
    if (c.kind == CopyPlan::Kind::Scaled) {
        setScaleMode(e, c.smooth);
        if (texture == e.faded.get() && e.fadedScaleMode != e.scaleMode) {
            SDL_RenderFlush(target_);
            SDL_SetTextureScaleMode(texture, e.scaleMode);
            e.fadedScaleMode = e.scaleMode;
        }
        // A stretch seen last frame too is drawn from its kept copy, one to one (an opaque one
        // by a plain copy, which is several times faster than SDL's stretch).
        SDL_Texture* kept =
            stretched_->find(texture, serial, c.source, c.target.w, c.target.h, e.scaleMode, c.opaqueSource);
        if (kept != nullptr) {
            const SDL_Rect whole{0, 0, c.target.w, c.target.h};
            SDL_SetTextureBlendMode(kept, c.opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureAlphaMod(kept, alpha);
            SDL_RenderCopy(target_, kept, &whole, &c.target);
            return;
        }
    }
    SDL_SetTextureBlendMode(texture, c.opaqueSource ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, alpha);
    SDL_RenderCopy(target_, texture, &c.source, &c.target);
    // Geometry takes its alpha from the vertices and its blend from the texture.
    SDL_SetTextureBlendMode(texture, texture == e.texture.get() ? blend_ : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, 255);
}

SDL_Texture* Renderer::fadedCopy(TextureEntry& entry, Uint8 alpha) {
    if (entry.faded && entry.fadedFrom == entry.serial && entry.fadedAlpha == alpha) {
        return entry.faded.get();
    }
    const std::shared_ptr<Picture> picture = entry.owner.lock();
    if (!picture) {
        return nullptr;
    }
    const PixelImage& px = picture->pixels();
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
        const unsigned faded = (a * alpha + 127u) / 255u;
        packed_[p] = (faded << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    SDL_UpdateTexture(entry.faded.get(), nullptr, packed_.data(), static_cast<int>(px.stride()));
    entry.fadedFrom = entry.serial;
    entry.fadedAlpha = alpha;
    entry.fadedSerial = ++serials_;
    return entry.faded.get();
}

void Renderer::sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
