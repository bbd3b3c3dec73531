#pragma once

#include "platform/display/Affine.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class Picture;

// Draws a display tree through SDL_RenderGeometry: every picture is one textured quad under
// its composed transform and alpha, consecutive quads of one texture in one call. Textures are
// premultiplied (blend ONE, ONE_MINUS_SRC_ALPHA) where the renderer supports that blend; the
// software renderer gets straight-alpha copies and its ordinary blend. Vertex buffers are kept
// between frames, so a steady frame allocates nothing.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the whole target with an opaque colour (0xRRGGBB).
    void clear(std::uint32_t rgb);
    // Clears to the stage's background and draws the stage (no present).
    void render(Stage& stage);
    // Draws a subtree: `toPixels` maps the root's parent space to the target's pixels.
    void draw(DisplayObject& root, const Affine& toPixels, double displayScale, StageQuality quality);

    [[nodiscard]] bool premultiplied() const { return premultiplied_; }
    [[nodiscard]] std::size_t textureUploads() const { return uploads_; }
    [[nodiscard]] std::size_t drawCalls() const { return drawCalls_; }
    [[nodiscard]] std::size_t quadsDrawn() const { return quads_; }

private:
    struct TextureEntry {
        std::weak_ptr<Picture> owner;
        TexturePtr texture;
        std::uint64_t version = 0;
    };
    void walk(DisplayObject& node, const Affine& parent, float parentAlpha);
    SDL_Texture* textureFor(const std::shared_ptr<Picture>& picture);
    void addQuad(SDL_Texture* texture, bool smooth, const Affine& m, double w, double h, float alpha);
    void flush();
    void sweep();

    SDL_Renderer* target_;
    SDL_BlendMode blend_;
    bool premultiplied_ = false;
    std::unordered_map<const Picture*, TextureEntry> textures_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<std::uint8_t> scratch_;
    SDL_Texture* batchTexture_ = nullptr;
    bool batchSmooth_ = false;
    double scale_ = 1.0;
    StageQuality quality_ = StageQuality::High;
    int targetW_ = 0;
    int targetH_ = 0;
    std::size_t uploads_ = 0;
    std::size_t drawCalls_ = 0;
    std::size_t quads_ = 0;
    std::uint64_t frames_ = 0;
};

} // namespace platform
