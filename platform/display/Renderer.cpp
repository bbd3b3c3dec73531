#include "platform/display/Renderer.hpp"

#include "platform/display/Container.hpp"
#include "platform/display/Picture.hpp"

#include <algorithm>

namespace platform {

namespace {

TexturePtr probeTexture(SDL_Renderer* r) {
    return TexturePtr(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1));
}

} // namespace

Renderer::Renderer(SDL_Renderer* target)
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
    vertices_.reserve(4 * 256);
    indices_.reserve(6 * 256);
}

Renderer::~Renderer() = default;

void Renderer::clear(std::uint32_t rgb) {
    SDL_SetRenderDrawColor(target_, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), 255);
    SDL_RenderClear(target_);
}

void Renderer::render(Stage& stage) {
    clear(stage.backgroundColor());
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
        if (SDL_Texture* texture = textureFor(picture)) {
            addQuad(texture, node.smoothing() && quality_ == StageQuality::High, m, picture->width(),
                    picture->height(), alpha);
        }
    }
    if (Container* c = node.asContainer()) {
        for (const auto& child : c->children()) {
            walk(*child, m, alpha);
        }
    }
}

SDL_Texture* Renderer::textureFor(const std::shared_ptr<Picture>& picture) {
    TextureEntry& entry = textures_[picture.get()];
    const bool same =
        !entry.owner.owner_before(picture) && !picture.owner_before(entry.owner) && !entry.owner.expired();
    if (same && entry.texture && entry.version == picture->version()) {
        return entry.texture.get();
    }
    flush(); // the texture may be in the pending batch
    const PixelImage& px = picture->pixels();
    int w = 0;
    int h = 0;
    if (!same || !entry.texture || SDL_QueryTexture(entry.texture.get(), nullptr, nullptr, &w, &h) != 0 ||
        w != px.width || h != px.height) {
        entry.texture.reset(SDL_CreateTexture(target_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                              px.width, px.height));
        if (!entry.texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture.get(), blend_);
    }
    const std::uint8_t* data = px.rgba.data();
    if (!premultiplied_) {
        scratch_.resize(px.rgba.size());
        for (std::size_t i = 0; i < px.rgba.size(); i += 4) {
            const unsigned a = px.rgba[i + 3];
            for (std::size_t k = 0; k < 3; ++k) {
                scratch_[i + k] =
                    a == 0 ? 0
                           : static_cast<std::uint8_t>(std::min(255u, (px.rgba[i + k] * 255u + a / 2) / a));
            }
            scratch_[i + 3] = static_cast<std::uint8_t>(a);
        }
        data = scratch_.data();
    }
    SDL_UpdateTexture(entry.texture.get(), nullptr, data, static_cast<int>(px.stride()));
    entry.owner = picture;
    entry.version = picture->version();
    ++uploads_;
    return entry.texture.get();
}

void Renderer::addQuad(SDL_Texture* texture, bool smooth, const Affine& m, double w, double h, float alpha) {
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
    if (texture != batchTexture_ || smooth != batchSmooth_) {
        flush();
        batchTexture_ = texture;
        batchSmooth_ = smooth;
    }
    const auto a8 = static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    const SDL_Color color = premultiplied_ ? SDL_Color{a8, a8, a8, a8} : SDL_Color{255, 255, 255, a8};
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back({{static_cast<float>(p0.x), static_cast<float>(p0.y)}, color, {0.0f, 0.0f}});
    vertices_.push_back({{static_cast<float>(p1.x), static_cast<float>(p1.y)}, color, {1.0f, 0.0f}});
    vertices_.push_back({{static_cast<float>(p2.x), static_cast<float>(p2.y)}, color, {1.0f, 1.0f}});
    vertices_.push_back({{static_cast<float>(p3.x), static_cast<float>(p3.y)}, color, {0.0f, 1.0f}});
    for (int i : {0, 1, 2, 0, 2, 3}) {
        indices_.push_back(base + i);
    }
    ++quads_;
}

void Renderer::flush() {
    if (batchTexture_ != nullptr && !indices_.empty()) {
        SDL_SetTextureScaleMode(batchTexture_, batchSmooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderGeometry(target_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        ++drawCalls_;
    }
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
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
