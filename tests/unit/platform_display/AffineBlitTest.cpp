#include "platform/display/AffineBlit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

// A picture with every texel different (colour ramps, a soft alpha, transparent spots), so a
// wrong texel, weight or blend shows in the pixels.
PixelImage testPicture(int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(img.stride() * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto a =
                static_cast<std::uint32_t>((x * 7 + y * 3) % 5 == 0 ? 0 : 80 + (x * 13 + y * 29) % 176);
            std::uint8_t* p =
                img.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256 * a / 255);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53) % 256 * a / 255);
            p[2] = static_cast<std::uint8_t>((x * y + 17) % 256 * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return img;
}

std::vector<std::uint32_t> background(int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0xFF000000U | static_cast<std::uint32_t>(i * 2654435761U) >> 8U;
    }
    return pixels;
}

TEST(AffineBlitTest, PixelsDrawnEightAtATimeEqualThoseDrawnOneByOne) {
    struct Case {
        const char* label;
        double degrees;
        double scale;
        double x;
        double y;
        std::uint8_t alpha;
        double texelsWide;
    };
    const std::vector<Case> cases{
        {"slightly turned", 3.0, 1.0, 100.0, 60.0, 255, 90.0},
        {"turned a lot, enlarged", 137.0, 1.7, 160.0, 150.0, 255, 90.0},
        {"turned, shrunk and faded", -61.0, 0.6, 120.0, 110.0, 140, 90.0},
        {"reaching past every edge", 33.0, 3.5, 50.0, -40.0, 255, 90.0},
        {"a fractional picture edge", 200.0, 1.2, 170.0, 140.0, 200, 89.4},
        {"mirrored", 20.0, -1.3, 200.0, 120.0, 255, 90.0},
    };
    constexpr int W = 301;
    constexpr int H = 257;
    const PixelImage picture = testPicture(90, 70);
    for (const auto& c : cases) {
        auto grouped = background(W, H);
        auto single = grouped;
        const Affine m = Affine::fromTransform(c.x, c.y, c.scale, std::abs(c.scale), c.degrees);
        const AffineBlit::Source source{&picture, c.texelsWide, 70.0};
        AffineBlit::drawWith({grouped.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::Grouped);
        AffineBlit::drawWith({single.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::OneByOne);
        int differing = 0;
        for (std::size_t i = 0; i < grouped.size(); ++i) {
            differing += grouped[i] != single[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.label;
        EXPECT_NE(grouped, background(W, H)) << c.label << ": nothing was drawn";
    }
}

} // namespace
} // namespace platform
