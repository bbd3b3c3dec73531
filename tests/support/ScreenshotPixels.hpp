#pragma once

#include "platform/core/PixelImage.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/Point.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Reading the pixels of a screenshot test, and keeping the picture for a person to look at.
namespace screenshot_pixels {

struct Rgb {
    int r, g, b;
};

inline Rgb at(const platform::PixelImage& image, int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
        4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

inline bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// How many pixels between two corners (in pixels) are within tolerance of a colour.
inline int countNear(const platform::PixelImage& image, platform::Point topLeft, platform::Point bottomRight,
                     Rgb colour, int tolerance) {
    int n = 0;
    for (int y = std::max(0, int(topLeft.y)); y < std::min(image.height, int(bottomRight.y)); ++y) {
        for (int x = std::max(0, int(topLeft.x)); x < std::min(image.width, int(bottomRight.x)); ++x) {
            n += near(at(image, x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return n;
}

// Writes screenshots/<name>_<w>x<h>.png in the test's folder and says where.
inline void keep(const platform::PixelImage& image, const std::string& name, int w, int h) {
    std::filesystem::create_directories("screenshots");
    const std::string path =
        "screenshots/" + name + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    EXPECT_TRUE(platform::ImageFile::savePng(image, path));
    std::printf("screenshot: %s\n", std::filesystem::absolute(path).c_str());
}

} // namespace screenshot_pixels
