// The software renderer's rectangle copies must draw what SDL_RenderGeometry draws, within the
// rounding of positions to whole pixels: the same scene is drawn both ways and compared.
#include "platform/display/Bitmap.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include "TestPictures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace platform;

namespace {

// Per-channel difference of two pixels (alpha included).
int channelDistance(const PixelImage& a, int ax, int ay, const PixelImage& b, int bx, int by) {
    const std::uint8_t* p = a.rgba.data() + (static_cast<std::size_t>(ay) * a.width + ax) * 4;
    const std::uint8_t* q = b.rgba.data() + (static_cast<std::size_t>(by) * b.width + bx) * 4;
    int d = 0;
    for (int k = 0; k < 4; ++k) {
        d = std::max(d, std::abs(p[k] - q[k]));
    }
    return d;
}

// Worst mismatches, each pixel matched against the closest one of the other image near it:
// in flat areas (where the picture's colour hardly changes from pixel to pixel) and on edges
// (where moving the edge by a fraction of a pixel changes the value a lot).
struct Difference {
    int worstFlat = 0;
    int worstEdge = 0;
    int flatX = 0;
    int flatY = 0;
};

constexpr int FLAT_TOLERANCE = 8;
constexpr int EDGE_TOLERANCE = 48;
constexpr int EDGE_CONTRAST = 16;

int contrastAt(const PixelImage& img, int x, int y) {
    int c = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int qx = std::clamp(x + dx, 0, img.width - 1);
            const int qy = std::clamp(y + dy, 0, img.height - 1);
            c = std::max(c, channelDistance(img, x, y, img, qx, qy));
        }
    }
    return c;
}

// Both ways: every pixel of one image must be found, within rounding, at its place or at most
// `radius` pixels away in the other (a stretch moves edges by up to half a texel of it).
Difference compare(const PixelImage& a, const PixelImage& b, int radius = 1) {
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.worstFlat = d.worstEdge = 255;
        return d;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const PixelImage& from = pass == 0 ? a : b;
        const PixelImage& to = pass == 0 ? b : a;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                int best = 255;
                for (int dy = -radius; dy <= radius && best > 0; ++dy) {
                    for (int dx = -radius; dx <= radius && best > 0; ++dx) {
                        const int qx = x + dx;
                        const int qy = y + dy;
                        if (qx >= 0 && qy >= 0 && qx < a.width && qy < a.height) {
                            best = std::min(best, channelDistance(from, x, y, to, qx, qy));
                        }
                    }
                }
                if (best <= FLAT_TOLERANCE) {
                    continue;
                }
                if (contrastAt(from, x, y) > EDGE_CONTRAST) {
                    d.worstEdge = std::max(d.worstEdge, best);
                } else if (best > d.worstFlat) {
                    d.worstFlat = best;
                    d.flatX = x;
                    d.flatY = y;
                }
            }
        }
    }
    return d;
}

// For turned pictures: every channel of every pixel must lie within the range the other image
// takes `radius` pixels around it. Turned pictures are sampled between texels where SDL's geometry
// takes the nearest one, and SDL places their edges up to a few pixels off at large sizes, so
// values between two neighbours count as found; a colour, an alpha or a place that is wrong does not.
int worstOutsideRange(const PixelImage& a, const PixelImage& b, int radius) {
    if (a.width != b.width || a.height != b.height) {
        return 255;
    }
    int worst = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const PixelImage& from = pass == 0 ? a : b;
        const PixelImage& to = pass == 0 ? b : a;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
                const std::uint8_t* p = from.rgba.data() + at;
                if (std::equal(p, p + 4, to.rgba.data() + at)) {
                    continue; // the same pixel in both: most of the picture
                }
                for (int k = 0; k < 4; ++k) {
                    int lo = 255;
                    int hi = 0;
                    for (int qy = std::max(0, y - radius); qy <= std::min(a.height - 1, y + radius); ++qy) {
                        for (int qx = std::max(0, x - radius); qx <= std::min(a.width - 1, x + radius);
                             ++qx) {
                            const int v = to.rgba[(static_cast<std::size_t>(qy) * a.width + qx) * 4 + k];
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                    }
                    worst = std::max({worst, lo - p[k], p[k] - hi});
                }
            }
        }
    }
    return worst;
}

// How the software path draws: band by band or each drawing whole, turned pictures' opaque
// middles hiding what is beneath or not, and over how many frames (stretches are kept from the
// second on).
struct Drawing {
    int bandRows = Renderer::DEFAULT_BAND_ROWS;
    bool turnedCovers = true;
    int frames = 3;
};

PixelImage drawn(Stage& stage, Renderer::Paths paths, std::size_t* drawCalls = nullptr,
                 bool blendIntoSurface = true, const Drawing& how = {}) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, stage.pixelWidth(), stage.pixelHeight(), 32,
                                                      SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sw(SDL_CreateSoftwareRenderer(surface.get()));
    Renderer renderer(sw.get(), paths);
    if (blendIntoSurface) {
        renderer.setSoftwareSurface(surface.get());
    }
    renderer.setBandRows(how.bandRows);
    renderer.setTurnedCovers(how.turnedCovers);
    EXPECT_EQ(renderer.copies(), paths == Renderer::Paths::Copies);
    // Three frames: stretches repeated from the frame before are drawn from kept copies.
    for (int frame = 0; frame < how.frames; ++frame) {
        renderer.render(stage);
        SDL_RenderPresent(sw.get());
    }
    if (drawCalls != nullptr) {
        *drawCalls = renderer.drawCalls();
    }
    return ImageFile::fromSurface(surface.get(), ImageFile::SurfaceAlpha::Opaque);
}

// Premultiplied pixels from a coverage function (0..1) and a colour.
PixelImage shape(int w, int h, const std::function<double(double, double)>& cover,
                 const std::function<std::uint32_t(int, int)>& colour) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // 4x4 samples per pixel, as a rasteriser's anti-aliasing would give
            double c = 0.0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    c += cover(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
                }
            }
            c /= 16.0;
            const auto a = static_cast<unsigned>(std::lround(c * 255.0));
            const std::uint32_t rgb = colour(x, y);
            std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(((rgb >> 16) & 0xFF) * a / 255);
            p[1] = static_cast<std::uint8_t>(((rgb >> 8) & 0xFF) * a / 255);
            p[2] = static_cast<std::uint8_t>((rgb & 0xFF) * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return img;
}

// A tile: dark, margins left and right, rounded bottom corners, a lighter line down the middle,
// art ending 0.4 px into its last row (as vector art at a fractional size does).
PixelImage tileImage(int w, int h) {
    const double bottom = h - 0.6;
    const double r = 14.0;
    return shape(
        w, h,
        [=](double x, double y) {
            if (x < 3.0 || x > w - 3.0 || y > bottom) {
                return 0.0;
            }
            const double cy = bottom - r;
            for (const double cx : {3.0 + r, w - 3.0 - r}) {
                const bool inCorner = y > cy && (cx < w / 2.0 ? x < cx : x > cx);
                if (inCorner) {
                    return std::hypot(x - cx, y - cy) <= r ? 1.0 : 0.0;
                }
            }
            return 1.0;
        },
        [=](int x, int) { return std::abs(x - w / 2) < 2 ? 0x4A4547u : 0x231F21u; });
}

PixelImage gradientImage(int w, int h) {
    return shape(
        w, h, [](double, double) { return 1.0; },
        [=](int x, int y) {
            return static_cast<std::uint32_t>((x * 255 / w) << 16 | (y * 255 / h) << 8 |
                                              (x + y) * 255 / (w + h));
        });
}

PixelImage discImage(int d) {
    const double r = d / 2.0 - 1.0;
    return shape(
        d, d, [=](double x, double y) { return std::hypot(x - d / 2.0, y - d / 2.0) <= r ? 0.8 : 0.0; },
        [](int, int) { return 0x5A8FD8u; });
}

// The paper: one colour, its art ending a quarter into the last row and column.
PixelImage paperImage() {
    return shape(
        12, 12, [](double x, double y) { return x < 11.25 && y < 11.25 ? 1.0 : 0.0; },
        [](int, int) { return 0xE6D7D0u; });
}

// A strip of paper with a line at its foot, art ending a tenth into the last row.
PixelImage stripImage(int w) {
    return shape(
        w, 22, [](double, double y) { return y < 21.1 ? 1.0 : 0.0; },
        [](int x, int y) { return y >= 20 ? 0xDECDC5u : (x % 270 < 3 ? 0xD2BFB6u : 0xE6D7D0u); });
}

struct SceneCase {
    std::string name;
    int width;
    int height;
    int radius; // how far an edge may move: one pixel, more under a stretch
    std::function<void(Stage&)> build;
    bool turned = false; // holds turned or mirrored pictures (compared by range)
};

std::shared_ptr<Bitmap> add(Stage& stage, PixelImage img, double x, double y, double pixelsPerUnit = 1.0) {
    auto b =
        stage.addChild(std::make_shared<Bitmap>(std::make_shared<Picture>(std::move(img), pixelsPerUnit)));
    b->setPosition(x, y);
    return b;
}

const std::vector<SceneCase>& scenes() {
    static const std::vector<SceneCase> cases = {
        {"OpaqueAtWholePixels", 768, 1024, 1,
         [](Stage& s) {
             add(s, gradientImage(200, 150), 40, 60);
             add(s, gradientImage(90, 90), 300, 400);
         }},
        {"TilesAtFractionalPositions", 768, 1024, 1,
         [](Stage& s) {
             for (int i = 0; i < 4; ++i) {
                 add(s, tileImage(192, 128), i * 192.0, 100.37 + i * 131.61);
             }
         }},
        {"Translucent", 768, 1024, 1,
         [](Stage& s) {
             add(s, gradientImage(300, 300), 100, 100);
             add(s, discImage(120), 150.5, 180.25);
             add(s, gradientImage(200, 100), 260, 240)->setAlpha(0.6);
             add(s, tileImage(192, 128), 380.7, 300.2)->setAlpha(0.35);
         }},
        {"Rotated", 768, 1024, 2,
         [](Stage& s) {
             add(s, gradientImage(300, 300), 100, 100);
             add(s, tileImage(192, 128), 250, 250)->setRotation(30);
             add(s, discImage(120), 500, 120)->setRotation(90);
             add(s, gradientImage(100, 80), 600, 600)->setRotation(180);
         },
         true},
        // A wheel's disc: a large smoothed picture at an odd angle, over art and under a pointer.
        {"LargeTurnedDiscSmoothed", 1080, 1920, 3,
         [](Stage& s) {
             add(s, gradientImage(768, 1024), 0, 0);
             auto disc = add(s, gradientImage(560, 560), 384, 500, 1.40625);
             disc->setRotation(17.3);
             auto cover = add(s, discImage(560), 384, 500, 1.40625);
             cover->setRotation(-52.0);
             add(s, tileImage(192, 128), 300, 100)->setRotation(200.5);
         },
         true},
        {"TurnedTranslucentAndMirrored", 768, 1024, 2,
         [](Stage& s) {
             add(s, gradientImage(400, 400), 50, 50);
             auto faded = add(s, tileImage(192, 128), 300, 200);
             faded->setRotation(-41.0);
             faded->setAlpha(0.45);
             auto mirrored = add(s, gradientImage(150, 90), 500, 700);
             mirrored->setScaleX(-1.3);
             auto upside = add(s, discImage(90), 200, 800);
             upside->setScaleY(-0.8);
             upside->setRotation(12.0);
         },
         true},
        {"TurnedNearestAndClipped", 768, 1024, 2,
         [](Stage& s) {
             s.setQuality(StageQuality::Low);
             add(s, gradientImage(300, 200), 600, -80)->setRotation(33.0);
             add(s, tileImage(192, 128), -60, 900)->setRotation(-70.0);
             auto big = add(s, gradientImage(64, 64), 100, 300);
             big->setScale(2.7);
             big->setRotation(5.0);
         },
         true},
        {"StretchedTiles", 768, 1024, 2,
         [](Stage& s) {
             add(s, gradientImage(768, 1024), 0, 0); // something to see through the margins
             auto tall = add(s, tileImage(192, 128), 0, 40.3);
             tall->setScaleY(3.7);
             auto squat = add(s, tileImage(192, 128), 192, 600.8);
             squat->setScaleY(0.6);
             auto middle = add(s, tileImage(192, 128), 384, 200.55);
             middle->setScaleY(1.33);
             auto rough = add(s, tileImage(192, 128), 576, 300.45);
             rough->setScaleY(2.21);
         }},
        {"ScaledInWidth", 768, 1024, 1,
         [](Stage& s) {
             add(s, gradientImage(160, 120), 30, 30)->setScale(1.7);
             add(s, discImage(51), 400, 400)->setScale(3.55);
             auto faded = add(s, discImage(51), 100, 600);
             faded->setScale(5.0);
             faded->setAlpha(0.4);
         }},
        {"Clipped", 768, 1024, 2,
         [](Stage& s) {
             add(s, gradientImage(200, 200), -60.3, -45.6);
             add(s, tileImage(192, 128), 650.4, 500.2);
             add(s, tileImage(192, 128), 100, 960.7)->setScaleY(2.5);
             add(s, gradientImage(100, 100), 700, 990)->setScale(1.6);
             add(s, discImage(100), 300, -70.2);
         }},
        {"NearestWhenNotSmooth", 768, 1024, 2,
         [](Stage& s) {
             s.setQuality(StageQuality::Low);
             add(s, tileImage(192, 128), 50, 50.5)->setScaleY(2.7);
             add(s, gradientImage(64, 64), 300, 300)->setScale(2.3);
         }},
        // A menu: a stretched backdrop and soft circles under opaque cards narrower than the
        // screen, which hide parts of them, and translucent art over the cards' edges.
        {"CardsOverADriftingBackdrop", 1080, 1920, 3,
         [](Stage& s) {
             const double scale = s.displayScale();
             auto backdrop = add(s, gradientImage(768, 1024), -1.0, s.visibleTop(), scale);
             backdrop->setScaleX(770.0 / 768.0);
             backdrop->setScaleY(s.visibleHeight() / 1024.0);
             add(s, discImage(360), -40.3, 120.6, scale);
             add(s, discImage(360), 500.2, 640.1, scale)->setAlpha(0.7);
             add(s, discImage(150), 300.5, 380.0, scale);
             for (int i = 0; i < 5; ++i) {
                 add(s, gradientImage(700, 110), 34.0, 60.0 + i * 190.5, scale);
             }
             add(s, discImage(120), 10.0, 300.0, scale);
             add(s, tileImage(192, 128), 600.4, 500.2, scale)->setAlpha(0.5);
         }},
        // The menus' backdrop: a gradient brighter to the right and downwards stretched over the
        // screen (drawn from one ramp once kept), under cards and a turned disc.
        {"SlantedGradientBackdrop", 1080, 1920, 3,
         [](Stage& s) {
             const double scale = s.displayScale();
             auto backdrop = add(s,
                                 shape(
                                     384, 512, [](double, double) { return 1.0; },
                                     [](int x, int y) {
                                         const double t = (0.35 * x / 384.0 + y / 512.0) / 1.35;
                                         return static_cast<std::uint32_t>(std::lround(255 - 28 * t)) << 16U |
                                                static_cast<std::uint32_t>(std::lround(227 - 13 * t)) << 8U |
                                                static_cast<std::uint32_t>(std::lround(214 + 31 * t));
                                     }),
                                 -1.0, s.visibleTop(), scale / 2.0);
             backdrop->setScaleX(770.0 / 768.0);
             backdrop->setScaleY(s.visibleHeight() / 1024.0);
             add(s, discImage(360), 400.2, 640.1, scale)->setAlpha(0.7);
             add(s, gradientImage(700, 110), 34.0, 60.0, scale);
             add(s, gradientImage(560, 560), 384, 500, scale)->setRotation(21.0);
         },
         true},
        // A gradient from dark at the left to light at the right, a little slanted, stretched past
        // both sides of the screen with nothing over it: drawn from its ramp, cut to the screen.
        {"RampPastTheEdges", 768, 1024, 2,
         [](Stage& s) {
             auto ramp = add(s,
                             shape(
                                 256, 256, [](double, double) { return 1.0; },
                                 [](int x, int y) {
                                     const auto v = static_cast<std::uint32_t>(std::min(255, x + y / 4));
                                     return v << 16U | v << 8U | v;
                                 }),
                             -30.6, -20.2);
             ramp->setScaleX(830.0 / 256.0);
             ramp->setScaleY(1070.0 / 256.0);
         }},
        // The game's board at 1080x1920: the paper stretched over everything, full-width strips
        // of art rasterised at 1.40625 pixels a unit, stretched tiles over them.
        {"BoardAtFractionalScale", 1080, 1920, 3,
         [](Stage& s) {
             s.setBackgroundColor(0xE6D7D0); // as the game's: under the paper's soft edge in geometry
             const double scale = s.displayScale();
             const double top = s.visibleTop();
             auto paper = add(s, paperImage(), 0, top, scale);
             paper->setScaleX(768.0 / 8.0);
             paper->setScaleY(s.visibleHeight() / 8.0);
             for (int i = 0; i * 15.0 < s.visibleHeight(); ++i) {
                 add(s, stripImage(1080), 0, top + i * 15.0, scale);
             }
             auto tile = add(s, tileImage(270, 180), 192, 100.3, scale);
             tile->setScaleY(1.87 / scale * 1.0);
             auto longTile = add(s, tileImage(270, 180), 384, 400.7, scale);
             longTile->setScaleY(5.3);
         }},
    };
    return cases;
}

class RendererCopies : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RendererCopies, DrawTheSamePixelsAsGeometryWithinRounding) {
    const SceneCase& c = scenes()[GetParam()];
    auto stage = std::make_shared<Stage>();
    stage->resize(c.width, c.height);
    stage->setBackgroundColor(0xFFFFFF);
    c.build(*stage);
    const PixelImage copies = drawn(*stage, Renderer::Paths::Copies);
    const PixelImage geometry = drawn(*stage, Renderer::Paths::Geometry);
    if (c.turned) {
        EXPECT_LE(worstOutsideRange(copies, geometry, c.radius), FLAT_TOLERANCE) << c.name;
        return;
    }
    const Difference d = compare(copies, geometry, c.radius);
    EXPECT_LE(d.worstFlat, FLAT_TOLERANCE) << c.name << " at " << d.flatX << "," << d.flatY;
    EXPECT_LE(d.worstEdge, EDGE_TOLERANCE) << c.name;
}

std::string sceneName(const ::testing::TestParamInfo<std::size_t>& scene) {
    return scenes()[scene.param].name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RendererCopies, ::testing::Range<std::size_t>(0, scenes().size()),
                         sceneName);

// Band by band, every drawing cut to the band in the order of the frame, the pixels are exactly
// those of each drawing drawn whole: in the first frame (stretches drawn by SDL, whole between the
// bands) and once stretches are kept, with bands of the usual height and of an odd one that cuts
// every drawing somewhere.
class RendererBands : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RendererBands, DrawExactlyThePixelsOfTheWholeFramePath) {
    const SceneCase& c = scenes()[GetParam()];
    auto stage = std::make_shared<Stage>();
    stage->resize(c.width, c.height);
    stage->setBackgroundColor(0xFFFFFF);
    c.build(*stage);
    for (const int frames : {1, 3}) {
        const PixelImage whole = drawn(*stage, Renderer::Paths::Copies, nullptr, true, {0, true, frames});
        for (const int rows : {Renderer::DEFAULT_BAND_ROWS, 7}) {
            const PixelImage banded =
                drawn(*stage, Renderer::Paths::Copies, nullptr, true, {rows, true, frames});
            EXPECT_TRUE(banded.rgba == whole.rgba)
                << c.name << ", " << frames << " frames, bands of " << rows;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RendererBands, ::testing::Range<std::size_t>(0, scenes().size()), sceneName);

TEST(RendererBandsDraw, OnePictureAtTwoAlphasKeepsEachFadeAcrossTheBands) {
    // The faded copy of a picture is made again when its alpha changes within a frame: what read
    // the first fade must be drawn before the second is made.
    auto stage = std::make_shared<Stage>();
    stage->resize(400, 600);
    stage->setBackgroundColor(0xFFFFFF);
    const auto picture = std::make_shared<Picture>(gradientImage(200, 300), 1.0);
    for (const auto& [x, y, alpha] : {std::tuple{20.0, 30.0, 0.3}, {120.0, 200.0, 0.8}, {60.0, 280.0, 0.3}}) {
        auto b = stage->addChild(std::make_shared<Bitmap>(picture));
        b->setPosition(x, y);
        b->setAlpha(alpha);
    }
    const PixelImage whole = drawn(*stage, Renderer::Paths::Copies, nullptr, true, {0, true, 3});
    const PixelImage banded = drawn(*stage, Renderer::Paths::Copies, nullptr, true, {16, true, 3});
    EXPECT_TRUE(banded.rgba == whole.rgba);
    // The first picture shows its own fade: white through 70 % of it.
    EXPECT_GT(pixelAt(banded, 25, 35).g, 170);
}

// A large turned picture whose middle is opaque hides the drawings beneath that middle, which are
// then cut around it; where its middle is not opaque (a hole, a ring a level short of opaque)
// nothing may be left out. Either way the pixels are those drawn without the covers.
struct MiddleCase {
    std::string name;
    std::function<double(double)> cover; // coverage at a distance from the centre, in texels
    bool hides;                          // whether the backdrop is cut around the middle
};

TEST(RendererTurnedCovers, TheOpaqueMiddleOfATurnedPictureHidesOnlyWhatItCovers) {
    constexpr int D = 400;
    constexpr double R = D / 2.0 - 1.0;
    const std::vector<MiddleCase> cases = {
        {"OpaqueDisc", [](double d) { return d <= R ? 1.0 : 0.0; }, true},
        {"HoleInTheMiddle", [](double d) { return d <= R && d > 12.0 ? 1.0 : 0.0; }, false},
        {"RingAShadeShortOfOpaque",
         [](double d) { return d > R ? 0.0 : (d > 100.0 && d < 104.0 ? 254.0 / 255.0 : 1.0); }, true},
    };
    for (const MiddleCase& m : cases) {
        for (const double angle : {17.3, 45.0, 200.5}) {
            auto stage = std::make_shared<Stage>();
            stage->resize(768, 1024);
            stage->setBackgroundColor(0xFFFFFF);
            auto backdrop = add(*stage, gradientImage(384, 512), 0, 0);
            backdrop->setScale(2.0);
            add(*stage, discImage(360), 150.3, 250.6);
            const PixelImage art = shape(
                D, D, [&](double x, double y) { return m.cover(std::hypot(x - D / 2.0, y - D / 2.0)); },
                [](int x, int y) {
                    return static_cast<std::uint32_t>(0x203040 + (x % 50) * 0x10000 + (y % 60));
                });
            auto disc = add(*stage, art, 384, 500, 1.25);
            disc->setRotation(angle);
            std::size_t withCovers = 0;
            std::size_t without = 0;
            const PixelImage covered =
                drawn(*stage, Renderer::Paths::Copies, &withCovers, true, {32, true, 3});
            const PixelImage plain = drawn(*stage, Renderer::Paths::Copies, &without, true, {32, false, 3});
            EXPECT_TRUE(covered.rgba == plain.rgba) << m.name << " at " << angle;
            // Cut around the middle, the backdrop and the circle become several drawings.
            EXPECT_EQ(withCovers > without, m.hides) << m.name << " at " << angle;
        }
    }
}

TEST(RendererCopiesCompare, TheRangeSeesATurnedPictureMovedOrFadedWrongly) {
    auto stage = std::make_shared<Stage>();
    stage->setBackgroundColor(0xFFFFFF);
    auto tile = add(*stage, tileImage(192, 128), 300, 300);
    tile->setRotation(30.0);
    const PixelImage at300 = drawn(*stage, Renderer::Paths::Geometry);
    tile->setX(304);
    EXPECT_GT(worstOutsideRange(at300, drawn(*stage, Renderer::Paths::Copies), 2), FLAT_TOLERANCE);
    tile->setX(300);
    tile->setAlpha(0.9);
    EXPECT_GT(worstOutsideRange(at300, drawn(*stage, Renderer::Paths::Copies), 2), FLAT_TOLERANCE);
    tile->setAlpha(1.0);
    EXPECT_LE(worstOutsideRange(at300, drawn(*stage, Renderer::Paths::Copies), 2), FLAT_TOLERANCE);
}

TEST(RendererCopiesCompare, SeesAShiftOfTwoPixelsAndAWrongAlpha) {
    auto stage = std::make_shared<Stage>();
    stage->setBackgroundColor(0xFFFFFF);
    auto tile = add(*stage, tileImage(192, 128), 100, 100);
    const PixelImage at100 = drawn(*stage, Renderer::Paths::Geometry);
    tile->setX(101);
    const Difference near = compare(at100, drawn(*stage, Renderer::Paths::Geometry));
    EXPECT_LE(near.worstFlat, FLAT_TOLERANCE);
    EXPECT_LE(near.worstEdge, EDGE_TOLERANCE);
    tile->setX(103);
    EXPECT_GT(compare(at100, drawn(*stage, Renderer::Paths::Geometry)).worstFlat, FLAT_TOLERANCE);
    tile->setX(100);
    tile->setAlpha(0.95);
    EXPECT_GT(compare(at100, drawn(*stage, Renderer::Paths::Copies)).worstFlat, FLAT_TOLERANCE);
}

TEST(RendererCopiesDraw, ATurnedPictureReachingFarOutsideTheTargetDrawsOnlyWhatIsVisible) {
    // SDL's own software geometry can fault on quads like this one; ours only walks visible rows.
    auto stage = std::make_shared<Stage>();
    stage->resize(300, 400);
    stage->setBackgroundColor(0xFFFFFF);
    auto huge = add(*stage, gradientImage(64, 64), -5000, -3000);
    huge->setScale(400.0);
    huge->setRotation(37.0);
    std::size_t calls = 0;
    const PixelImage img = drawn(*stage, Renderer::Paths::Copies, &calls);
    EXPECT_EQ(calls, 2u); // the clear and the turned picture
    int painted = 0;
    for (int y = 0; y < img.height; y += 10) {
        for (int x = 0; x < img.width; x += 10) {
            const Rgba p = pixelAt(img, x, y);
            painted += (p.r != 0xFF || p.g != 0xFF || p.b != 0xFF) ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 0);
}

TEST(RendererCopiesDraw, AnOpaquePictureOverEverythingReplacesTheClear) {
    auto stage = std::make_shared<Stage>();
    stage->resize(300, 400);
    stage->setBackgroundColor(0x0000FF);
    auto paper = add(*stage, paperImage(), 0, stage->visibleTop());
    paper->setScaleX(768.0 / 11.25);
    paper->setScaleY(stage->visibleHeight() / 11.25);
    std::size_t calls = 0;
    const PixelImage img = drawn(*stage, Renderer::Paths::Copies, &calls);
    EXPECT_EQ(calls, 1u); // the paper's fill, no clear under it
    for (const auto& [x, y] : {std::pair{0, 0}, {299, 399}, {150, 200}, {299, 0}}) {
        const Rgba p = pixelAt(img, x, y);
        EXPECT_EQ(p.r, 0xE6) << x << "," << y;
        EXPECT_EQ(p.b, 0xD0) << x << "," << y;
    }
    paper->setScaleX(700.0 / 11.25); // the background shows at the right
    const PixelImage narrow = drawn(*stage, Renderer::Paths::Copies, &calls);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(pixelAt(narrow, 299, 200).b, 0xFF);
}

TEST(RendererCopiesDraw, TranslucentFillsBlendedIntoTheSurfaceMatchSdlsFill) {
    // A dimming shade over art, one colour stretched over the screen, a second faded further:
    // blended straight into the surface's pixels they must look as SDL's own blended fill.
    auto stage = std::make_shared<Stage>();
    stage->resize(768, 1024);
    stage->setBackgroundColor(0xFFFFFF);
    add(*stage, gradientImage(400, 300), 100, 100);
    const auto even = [](double, double) {
        return 0.7;
    };
    const auto dark = [](int, int) {
        return 0x1C1830u;
    };
    auto shade = add(*stage, shape(4, 4, even, dark), -5, -5);
    shade->setScale(300.0);
    auto warm = add(*stage, shape(4, 4, even, [](int, int) { return 0xF06050u; }), 200.3, 500.6);
    warm->setScale(50.0);
    auto fainter = add(*stage, shape(4, 4, even, dark), 300, 300);
    fainter->setScale(40.0);
    fainter->setAlpha(0.5);
    for (const auto& b : {shade, warm, fainter}) {
        b->setSmoothing(false);
    }
    const PixelImage ours = drawn(*stage, Renderer::Paths::Copies);
    const PixelImage sdls = drawn(*stage, Renderer::Paths::Copies, nullptr, false);
    ASSERT_EQ(ours.rgba.size(), sdls.rgba.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.rgba.size(); ++i) {
        worst = std::max(worst, std::abs(static_cast<int>(ours.rgba[i]) - static_cast<int>(sdls.rgba[i])));
    }
    EXPECT_LE(worst, 2);
    // And the shade did darken the white background.
    const std::size_t corner = (10U * 768U + 10U) * 4U;
    EXPECT_LT(ours.rgba[corner], 120);
}

} // namespace
