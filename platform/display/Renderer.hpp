#pragma once

#include "platform/display/Affine.hpp"
#include "platform/display/CopyPlan.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class Picture;

// Draws a display tree: every picture is one textured quad under its composed transform and
// alpha. Accelerated renderers get SDL_RenderGeometry, consecutive quads of one texture in one
// call, premultiplied textures (blend ONE, ONE_MINUS_SRC_ALPHA). SDL's software renderer fills
// triangles pixel by pixel, so there upright quads become rectangle copies instead (opaque spans
// unblended, one-colour pictures as fills, repeated rows copied rather than stretched; see
// CopyPlan), with straight-alpha textures in the target's pixel format; rotated quads still go
// through geometry. Buffers are kept between frames, so a steady frame allocates nothing.
class Renderer {
public:
    // Copies: the software renderer's rectangle copies where they apply. Geometry: every quad
    // through SDL_RenderGeometry (what the copies are checked against).
    enum class Paths { Copies, Geometry };

    explicit Renderer(SDL_Renderer* target, Paths paths = Paths::Copies);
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
    // Whether upright quads are drawn as rectangle copies.
    [[nodiscard]] bool copies() const { return copies_; }
    [[nodiscard]] std::size_t textureUploads() const { return uploads_; }
    [[nodiscard]] std::size_t drawCalls() const { return drawCalls_; }
    [[nodiscard]] std::size_t quadsDrawn() const { return quads_; }

private:
    struct TextureEntry {
        std::weak_ptr<Picture> owner;
        TexturePtr texture;
        std::uint64_t version = 0;
        TextureLayout layout; // software copies only
        SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
        bool scaleModeSet = false;
    };
    void walk(DisplayObject& node, const Affine& parent, float parentAlpha);
    TextureEntry* textureFor(const std::shared_ptr<Picture>& picture);
    void upload(TextureEntry& entry, const PixelImage& px);
    void addQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture, float alpha);
    // Draws an upright quad as copies; false when it is not one.
    bool copyQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture, float alpha);
    void setScaleMode(TextureEntry& entry, bool smooth);
    // The clear of render(), held back until the first drawing shows whether it covers everything.
    void settleClear(const CopyPlan::Copy* first);
    void flush();
    void sweep();

    SDL_Renderer* target_;
    SDL_BlendMode blend_;
    bool premultiplied_ = false;
    bool copies_ = false;
    Uint32 textureFormat_ = SDL_PIXELFORMAT_RGBA32;
    std::optional<std::uint32_t> pendingClear_;
    CopyPlan plan_;
    std::vector<std::uint32_t> packed_;
    std::unordered_map<const Picture*, TextureEntry> textures_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    TextureEntry* batchEntry_ = nullptr;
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
