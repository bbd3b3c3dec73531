#pragma once

#include "platform/display/Affine.hpp"
#include "platform/display/AffineBlit.hpp"
#include "platform/display/CopyPlan.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ScaledCopyCache.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class Picture;

// Draws a display tree: every picture is one textured quad under its composed transform and
// alpha. Accelerated renderers get SDL_RenderGeometry, consecutive quads of one texture in one
// call, premultiplied textures (blend ONE, ONE_MINUS_SRC_ALPHA). SDL's software renderer fills
// triangles pixel by pixel, so there upright quads become rectangle copies instead (opaque spans
// unblended, one-colour pictures as fills, repeated rows copied rather than stretched; see
// CopyPlan), with straight-alpha textures in the target's pixel format, and turned or mirrored
// quads are drawn by AffineBlit straight into the surface when one is given. There a frame's drawings are
// held to its end, so rows that later opaque ones cover are never drawn (the clear under a full-screen
// picture), and stretches that repeat from frame to frame are kept ready-made. Buffers are kept between
// frames, so a steady frame allocates nothing.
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
    // The surface a software renderer draws into (32-bit ARGB or XRGB): translucent fills are
    // then blended straight into its pixels, several times faster than SDL's per-pixel fill.
    void setSoftwareSurface(SDL_Surface* surface) { surface_ = surface; }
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

    // Rows of the software surface drawn at a time: every drawing of a frame is drawn into one
    // band before the next band starts, so the band's pixels stay in the processor's cache instead
    // of being read and written back once per layer. 0 draws each drawing over the whole target.
    void setBandRows(int rows) { bandRows_ = std::max(0, rows); }
    [[nodiscard]] int bandRows() const { return bandRows_; }
    static constexpr int DEFAULT_BAND_ROWS = 32;
    // Whether the opaque middle of turned pictures (a wheel's disc) hides what lies beneath it.
    void setTurnedCovers(bool on) { turnedCovers_ = on; }

private:
    struct SurfaceLock;
    // False when the fill cannot be done on the surface (SDL then does it).
    bool blendFillOnSurface(const SDL_Rect& rect, std::uint32_t rgb, std::uint8_t alpha);
    // Whether drawings can be blended into the software surface's pixels ourselves.
    [[nodiscard]] bool surfaceWritable() const;

    struct TextureEntry {
        std::weak_ptr<Picture> owner;
        TexturePtr texture;
        std::uint64_t version = 0;
        TextureLayout layout; // software copies only
        EmptyBlocks blocks;   // turned drawings only, made from the upload `blocksFrom`
        std::uint64_t blocksFrom = 0;
        std::uint64_t serial = 0; // changes with every upload
        // The pixels with an alpha folded in, for software copies drawn translucent.
        TexturePtr faded;
        std::uint64_t fadedFrom = 0; // the upload it was made from
        std::uint64_t fadedSerial = 0;
        Uint8 fadedAlpha = 255;
        SDL_ScaleMode fadedScaleMode = SDL_ScaleModeNearest;
        SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
        bool scaleModeSet = false;
        // Turned drawings only: how far from the picture's centre every texel a bilinear sample
        // reads is opaque, in texels (0 when the middle is not opaque), from the upload `coreFrom`.
        double core = 0.0;
        std::uint64_t coreFrom = 0;
    };
    // One drawing of the software path, held until the frame's end so that pictures hidden under
    // later opaque ones are never drawn.
    struct Command {
        CopyPlan::Kind kind = CopyPlan::Kind::Blend;
        bool geometry = false; // a batch of indices_[first, first + count)
        bool affine = false;   // a turned picture under `transform` (texels to pixels)
        bool opaqueSource = false;
        bool smooth = false;
        Uint8 alpha = 255;
        std::uint32_t rgb = 0; // Fill
        TextureEntry* entry = nullptr;
        SDL_Rect source{};
        SDL_Rect target{};
        Affine transform{};
        int first = 0;
        int count = 0;
        SDL_Texture* kept = nullptr; // a part of a kept stretch, copied one to one from it
        // Worked out once before the frame is drawn band by band:
        const PixelImage* pixels = nullptr;          // the picture's pixels, for drawings done here
        SDL_Texture* texture = nullptr;              // what an SDL copy reads
        const ScaledCopyCache::Rows* rows = nullptr; // a kept stretch's rows as runs of a ramp
        bool whole = false;                          // drawn over the whole target between the bands
        double texelsWide = 0.0;                     // turned: the picture's extent in texels
        double texelsHigh = 0.0;
        int firstCover = 0; // turned: covers_ of its opaque middle [first, first + count)
        int coverCount = 0;
    };
    // A rectangle of a drawing left uncovered, from `top` down to where it ends.
    struct Piece {
        int left = 0;
        int right = 0;
        int top = 0;
    };
    // Covers smaller than this are not worth cutting a drawing around.
    static constexpr long MIN_COVER_PIXELS = 4096;
    // Smaller drawings are cut around covers from this size.
    static constexpr long SMALL_COVER_PIXELS = 512;
    void walk(DisplayObject& node, const Affine& parent, float parentAlpha);
    TextureEntry* textureFor(const std::shared_ptr<Picture>& picture);
    void upload(TextureEntry& entry, const PixelImage& px);
    void addQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture, float alpha);
    // Plans any other quad as a drawing into the surface; false when there is no surface to draw into.
    bool affineQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture, float alpha);
    // Draws rows [top, bottom) of a turned picture.
    void drawAffine(const Command& c, int top, int bottom);
    // Upright rectangles inside the opaque middle of a turned drawing, kept in middles_.
    void addTurnedCovers(Command& c, TextureEntry& entry, const Picture& picture);
    // Blends a one-to-one copy into the surface from the picture's own premultiplied pixels,
    // several times faster than SDL's blitter; false when there is no surface to draw into.
    bool blendOnSurface(const Command& c, int top, int bottom);
    // Row y of the software surface's pixels (held locked by the caller where SDL asks for it).
    [[nodiscard]] std::uint32_t* surfaceRow(int y) const;
    // Fills rows [top, bottom) of the rectangle with an opaque colour in the surface.
    void fillOnSurface(const SDL_Rect& rect, std::uint32_t rgb);
    // Copies an opaque one-to-one drawing's rows [top, bottom) from the picture's own pixels.
    void copyOnSurface(const Command& c, int top, int bottom);
    // Where rows [top, bottom) of a one-to-one drawing land on the surface (`to`) and what of its
    // source of sourceW x sourceH they read (`from`); false when nothing.
    bool landing(const Command& c, int top, int bottom, int sourceW, int sourceH, SDL_Rect& from,
                 SDL_Rect& to) const;
    // Copies rows [top, bottom) of a kept stretch from its ramp.
    void copyRampOnSurface(const Command& c, int top, int bottom);
    // The rows of a one-to-one copy that land on the surface, each handed to
    // copyRow(sourceY, sourceX, out, count) with the surface locked.
    template <class CopyRow>
    void copyRowsOnSurface(const Command& c, int top, int bottom, int sourceW, int sourceH,
                           CopyRow&& copyRow);
    // Plans an upright quad as copies; false when it is not one.
    bool copyQuad(TextureEntry& entry, bool smooth, const Affine& m, const Picture& picture, float alpha);
    void setScaleMode(TextureEntry& entry, bool smooth);
    // The same, and the entry's faded copy follows when that is what is drawn.
    void setScaleMode(TextureEntry& entry, bool smooth, SDL_Texture* drawn);
    // Ends the pending geometry batch (as a command on the software path, else drawn now).
    void flush();
    // Draws the held commands, leaving out what later opaque ones cover.
    void execute();
    // Puts in parts_ only the parts of a large command that later opaque ones leave visible; false
    // if it is not one or nothing covers it.
    bool trimmed(std::size_t index);
    // Works out what a drawing reads (kept stretch, faded copy, pixels); false when it draws nothing.
    bool resolve(Command& c);
    // Draws rows [top, bottom) of a resolved drawing.
    void run(const Command& c, int top, int bottom);
    // Draws ready_ band by band, those drawn whole between the bands, and empties it.
    void drawReady();
    void runBands(std::size_t first, std::size_t last);
    // The entry's pixels at an alpha, made when the alpha or the pixels change: SDL's blitter that
    // modulates alpha while blending is several times slower than a plain blend.
    SDL_Texture* fadedCopy(TextureEntry& entry, Uint8 alpha);
    void sweep();

    SDL_Renderer* target_;
    SDL_BlendMode blend_;
    bool premultiplied_ = false;
    bool copies_ = false;
    SDL_Surface* surface_ = nullptr;
    Uint32 textureFormat_ = SDL_PIXELFORMAT_RGBA32;
    CopyPlan plan_;
    std::unique_ptr<ScaledCopyCache> stretched_;
    std::vector<Command> commands_;
    std::vector<std::pair<int, int>> spans_;
    std::vector<std::pair<int, int>> gaps_;
    std::vector<SDL_Rect> covers_;
    std::vector<SDL_Rect> middles_; // covers of turned drawings' opaque middles
    struct Cover {
        std::size_t index = 0; // of the command that covers
        SDL_Rect rect{};
    };
    std::vector<Cover> coverList_; // the frame's covers, in the order of their commands
    std::vector<Command> parts_;
    std::vector<Command> ready_;
    std::vector<int> bandStart_; // bandOrder_[bandStart_[b], bandStart_[b + 1]): band b's drawings
    std::vector<int> bandFill_;
    std::vector<std::size_t> bandOrder_;
    std::vector<int> edges_;
    std::vector<Piece> open_;
    std::vector<Piece> next_;
    std::vector<std::uint32_t> packed_;
    std::unordered_map<const Picture*, TextureEntry> textures_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    TextureEntry* batchEntry_ = nullptr;
    int batchFirst_ = 0; // first index of the pending batch
    bool batchSmooth_ = false;
    double scale_ = 1.0;
    StageQuality quality_ = StageQuality::High;
    int targetW_ = 0;
    int targetH_ = 0;
    std::size_t uploads_ = 0;
    std::uint64_t serials_ = 0;
    std::size_t drawCalls_ = 0;
    std::size_t quads_ = 0;
    std::uint64_t frames_ = 0;
    int bandRows_ = DEFAULT_BAND_ROWS;
    bool turnedCovers_ = true;
};

} // namespace platform
