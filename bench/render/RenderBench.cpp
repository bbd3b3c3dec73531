// Frame time of the display tree against bare SDL drawing the same quads, with the software
// renderer at 1080x1920; also counts heap allocations (with a pointer move routed every frame) and
// label rasterisations in steady frames.
//   render_bench [frames]
#include "platform/display/Bitmap.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/input/InputRouter.hpp"

#include "tests/support/AllocationCounter.hpp"
#include <algorithm>
#include <atomic>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
// Neighbouring pictures take different textures (i % kTextures) and each label has its own, so no
// two consecutive quads share one. BareDraw therefore sends all 70 quads of a frame, pictures and
// labels, in separate draw calls.
constexpr int kQuads = 60;
constexpr int kLabels = 10;
constexpr int kTextures = 6;

// Colours are premultiplied, so no colour byte exceeds its alpha. With seed 1, red at x = 0 starts
// as 40 and is stored as 40 * 128 / 255 = 20, because the 4-pixel border has alpha 128.
PixelImage gradient(int w, int h, int seed) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(img.stride() * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            const bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            const std::uint8_t a = edge ? 128 : 255;
            p[0] = static_cast<std::uint8_t>((x * 255 / w + seed * 40) % 256 * a / 255);
            p[1] = static_cast<std::uint8_t>((y * 255 / h) * a / 255);
            p[2] = static_cast<std::uint8_t>((seed * 70) % 256 * a / 255);
            p[3] = a;
        }
    }
    return img;
}

// Position is in design units, rotation in degrees and alpha from 0 to 1. `texture` counts the
// pictures first and then the labels.
struct QuadSpec {
    double x, y, rotation, alpha;
    int texture;
    double scale = 1.0;
};

// Nearest-rank percentile on a sorted copy: 600 samples at q = 0.99 give ceil(594) - 1 = 593, the
// 594th smallest. v must not be empty and q must be above 0, because both subtractions are
// unsigned.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1);
    return v[i];
}

// The same quads drawn by hand: transform, four vertices, consecutive same-texture batches.
class BareDraw {
public:
    // Keeps a reference to the caller's texture list, which must outlive this object, but its own
    // copy of the sizes. The room reserved for 128 quads covers a whole frame, so the vectors do
    // not grow while frames are timed.
    BareDraw(SDL_Renderer* r, const std::vector<TexturePtr>& textures, std::vector<std::pair<int, int>> sizes)
        : r_(r)
        , textures_(textures)
        , sizes_(std::move(sizes)) {
        vertices_.reserve(4 * 128);
        indices_.reserve(6 * 128);
    }
    void frame(const std::vector<QuadSpec>& quads, double scale, double offsetY) {
        SDL_SetRenderDrawColor(r_, 230, 215, 208, 255);
        SDL_RenderClear(r_);
        int current = -1;
        for (const QuadSpec& q : quads) {
            // For the first quad `current` is -1, and flush() then draws nothing.
            if (q.texture != current) {
                flush(current);
                current = q.texture;
            }
            // Dividing the pixel size by scale gives design units, and c and s multiply it back,
            // so an unturned quad at q.scale 1 covers as many pixels as its texture has.
            const double w = sizes_[q.texture].first / scale * q.scale;
            const double h = sizes_[q.texture].second / scale * q.scale;
            // The corner (0, 0) lands on (tx, ty), so the quad turns about its top-left corner.
            // With y pointing down, a positive angle turns it clockwise on the screen.
            const double rad = q.rotation * M_PI / 180.0;
            const double c = std::cos(rad) * scale;
            const double s = std::sin(rad) * scale;
            const double tx = q.x * scale;
            const double ty = q.y * scale + offsetY;
            const auto a = static_cast<Uint8>(q.alpha * 255.0 + 0.5);
            const SDL_Color col{255, 255, 255, a};
            // Indices count from the start of the current batch, which is why flush() must empty
            // both vectors together.
            const int base = static_cast<int>(vertices_.size());
            const double px[4] = {0, w, w, 0};
            const double py[4] = {0, 0, h, h};
            const float u[4] = {0, 1, 1, 0};
            const float v[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) {
                vertices_.push_back({{static_cast<float>(c * px[k] - s * py[k] + tx),
                                      static_cast<float>(s * px[k] + c * py[k] + ty)},
                                     col,
                                     {u[k], v[k]}});
            }
            for (int i : {0, 1, 2, 0, 2, 3}) {
                indices_.push_back(base + i);
            }
        }
        // No texture change follows the last batch, so it is sent here.
        flush(current);
    }

private:
    void flush(int texture) {
        if (texture >= 0 && !indices_.empty()) {
            SDL_SetTextureScaleMode(textures_[texture].get(), SDL_ScaleModeLinear);
            SDL_RenderGeometry(r_, textures_[texture].get(), vertices_.data(),
                               static_cast<int>(vertices_.size()), indices_.data(),
                               static_cast<int>(indices_.size()));
        }
        vertices_.clear();
        indices_.clear();
    }
    SDL_Renderer* r_;
    const std::vector<TexturePtr>& textures_;
    std::vector<std::pair<int, int>> sizes_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// Divides the alpha back out, adding a / 2 to round to nearest: 20 at alpha 128 becomes (20 * 255
// + 64) / 128 = 40. Alpha 0 is handled apart because it would divide by zero, and the cap at 255
// keeps a colour larger than its alpha from wrapping.
TexturePtr upload(SDL_Renderer* r, const PixelImage& premultiplied) {
    // The software renderer blends straight alpha.
    std::vector<std::uint8_t> straight(premultiplied.rgba.size());
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned a = premultiplied.rgba[i + 3];
        for (int k = 0; k < 3; ++k) {
            straight[i + k] = a == 0 ? 0
                                     : static_cast<std::uint8_t>(
                                           std::min(255u, (premultiplied.rgba[i + k] * 255u + a / 2) / a));
        }
        straight[i + 3] = static_cast<std::uint8_t>(a);
    }
    TexturePtr t(SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, premultiplied.width,
                                   premultiplied.height));
    SDL_UpdateTexture(t.get(), nullptr, straight.data(), static_cast<int>(premultiplied.stride()));
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and so ends up at the floor of 10 frames.
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888));
    // Declared after the surface it draws into, so it is destroyed first.
    RendererPtr sdl(SDL_CreateSoftwareRenderer(surface.get()));
    if (!sdl) {
        std::fprintf(stderr, "render_bench: no software renderer: %s\n", SDL_GetError());
        return 1;
    }

    auto stage = std::make_shared<Stage>();
    stage->resize(kWidth, kHeight);
    stage->setBackgroundColor(0xE6D7D0);
    const double scale = stage->displayScale();

    // Pictures made at the display scale, 1 design unit = `scale` pixels, as library art is.
    std::vector<std::shared_ptr<Picture>> pictures;
    for (int t = 0; t < kTextures; ++t) {
        const int w = static_cast<int>(std::lround((t % 2 == 0 ? 192 : 128) * scale));
        const int h = static_cast<int>(std::lround((t % 3 == 0 ? 256 : 96) * scale));
        pictures.push_back(std::make_shared<Picture>(gradient(w, h, t), scale));
    }
    std::vector<QuadSpec> quads;
    std::vector<std::shared_ptr<Bitmap>> bitmaps;
    auto layer = stage->addChild(std::make_shared<Container>());
    // Positions come from remainders rather than random numbers, so each run draws the same scene:
    // x stays within 0 to 639 and y within -341 to 958. Quad 1 sits at (97, -168).
    for (int i = 0; i < kQuads; ++i) {
        QuadSpec q{static_cast<double>((i * 97) % 640), static_cast<double>(-341 + (i * 173) % 1300),
                   i % 3 == 0 ? (i * 17) % 360 : 0.0, i % 4 == 0 ? 0.6 : 1.0, i % kTextures};
        quads.push_back(q);
        auto b = layer->addChild(std::make_shared<Bitmap>(pictures[q.texture]));
        b->setPosition(q.x, q.y);
        b->setRotation(q.rotation);
        b->setAlpha(q.alpha);
        bitmaps.push_back(b);
    }
    std::vector<std::shared_ptr<TextLabel>> labels;
    for (int i = 0; i < kLabels; ++i) {
        TextStyle style;
        style.font = i % 2 == 0 ? "Comfortaa" : "Open Sans";
        style.bold = i % 2 == 0;
        style.size = 28 + 4 * i;
        style.color = 0x1E1B1C;
        auto label = stage->addChild(std::make_shared<TextLabel>(style));
        if (i % 3 == 0) {
            label->setRichText("Score <font color='#F2705B'>" + std::to_string(1000 * i) + "</font>");
        } else {
            label->setText("Label number " + std::to_string(i));
        }
        label->setPosition(20 + (i % 2) * 380, -300 + i * 130);
        labels.push_back(label);
    }

    Renderer renderer(sdl.get());
    // Bare SDL gets the same textures (labels included, already rasterised) and draws the same quads.
    std::vector<TexturePtr> textures;
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : pictures) {
        textures.push_back(upload(sdl.get(), p->pixels()));
        sizes.emplace_back(p->pixels().width, p->pixels().height);
    }
    std::vector<QuadSpec> bareQuads = quads;
    // Label textures follow the six pictures, so label 2 is texture 6 + 2 = 8. Sizes are added in
    // the same order because BareDraw looks up both with one index.
    for (int i = 0; i < kLabels; ++i) {
        const auto& pic = labels[i]->picture(scale, StageQuality::High);
        textures.push_back(upload(sdl.get(), pic->pixels()));
        sizes.emplace_back(pic->pixels().width, pic->pixels().height);
        bareQuads.push_back({labels[i]->x(), labels[i]->y(), 0.0, 1.0, kTextures + i});
    }
    BareDraw bare(sdl.get(), textures, sizes);

    InputRouter router(*stage);
    // The listener keeps a reference to this counter. With 600 frames sceneFrame runs 2 * (30 +
    // 600) = 1260 times, one pointer move each, and the count printed at the end can be held
    // against that.
    int heard = 0;
    stage->addEventListener(Event::MOUSE_MOVE,
                            Listener(ListenerToken{&heard, 1}, [&heard](Event&) { ++heard; }));
    auto sceneFrame = [&](int f) {
        // A finger dragging over the scene: pointer events are routed and bubble every frame.
        router.mouseMove(
            {static_cast<double>(100 + (f * 7) % 500), static_cast<double>(200 + (f * 11) % 800)});
        // Everything moves a little each frame, so transforms are recomputed as in play.
        for (int i = 0; i < kQuads; ++i) {
            bitmaps[i]->setY(quads[i].y + (f % 2));
        }
        stage->enterFrame();
        renderer.render(*stage);
        SDL_RenderPresent(sdl.get());
    };
    auto bareFrame = [&](int f) {
        for (int i = 0; i < kQuads; ++i) {
            bareQuads[i].y = quads[i].y + (f % 2);
        }
        // The offset puts design y = 1024 on the bottom edge: 1024 * scale + kHeight - 1024 *
        // scale = kHeight.
        bare.frame(bareQuads, scale, kHeight - 1024.0 * scale);
        SDL_RenderPresent(sdl.get());
    };

    // Runs one pass and prints its figures. Display tree and bare frames alternate, so a slow
    // spell of the machine falls on both sides rather than on one.
    auto measure = [&](const char* title) {
        // Thirty unmeasured frames take up first-time work, so that the counts taken after them
        // describe steady frames.
        for (int f = 0; f < 30; ++f) {
            sceneFrame(f);
            bareFrame(f);
        }
        int rasterBefore = 0;
        for (const auto& l : labels) {
            rasterBefore += l->rasterizations();
        }
        std::vector<double> sceneMs;
        std::vector<double> bareMs;
        std::size_t sceneAllocations = 0;
        for (int f = 0; f < frames; ++f) {
            // The count is read again before bareFrame and the push_backs below, so neither the
            // bare drawing nor the growth of the result vectors is added to the display tree's
            // allocations.
            const std::size_t a0 = allocation_counter::count();
            const auto t0 = Clock::now();
            sceneFrame(f);
            const auto t1 = Clock::now();
            sceneAllocations += allocation_counter::count() - a0;
            bareFrame(f);
            const auto t2 = Clock::now();
            sceneMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            bareMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        int rasterAfter = 0;
        for (const auto& l : labels) {
            rasterAfter += l->rasterizations();
        }
        const double sMed = percentile(sceneMs, 0.5), sP99 = percentile(sceneMs, 0.99);
        const double bMed = percentile(bareMs, 0.5), bP99 = percentile(bareMs, 0.99);
        std::printf(
            "%s: %d frames at %dx%d, software renderer, %d quads (%d rotated, %d translucent) + %d labels\n",
            title, frames, kWidth, kHeight, kQuads, (kQuads + 2) / 3, (kQuads + 3) / 4, kLabels);
        std::printf("  display tree : median %.3f ms, p99 %.3f ms, %zu draw calls/frame\n", sMed, sP99,
                    renderer.drawCalls());
        std::printf("  bare SDL     : median %.3f ms, p99 %.3f ms\n", bMed, bP99);
        // Above 1 the display tree is the slower side. The goal is only printed; the exit code
        // stays 0 whatever the ratio.
        std::printf("  ratio        : median %.3f, p99 %.3f (goal <= 1.3)\n", sMed / bMed, sP99 / bP99);
        std::printf("  allocations  : %zu in %d steady frames of the display tree\n", sceneAllocations,
                    frames);
        std::printf("  label rasterisations in steady frames: %d (before: %d, one per label)\n",
                    rasterAfter - rasterBefore, rasterBefore);
    };
    measure("full size");
    // The same scene shrunk to a few pixels per quad: fill costs almost nothing, so what is left
    // is the cost of the tree walk and the vertex work against the hand-written loop.
    for (auto& b : bitmaps) {
        b->setScale(0.02);
    }
    for (auto& l : labels) {
        l->setScale(0.02);
    }
    // This list holds the labels too, and bareFrame rewrites only y, so the smaller scale stays in
    // force for the whole second pass.
    for (auto& q : bareQuads) {
        q.scale = 0.02;
    }
    measure("tiny quads (overhead)");
    std::printf("pointer moves heard by the stage: %d\n", heard);
    return 0;
}
