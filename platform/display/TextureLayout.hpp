#pragma once

#include "platform/core/PixelImage.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// What a picture's pixels look like row by row, worked out once per upload so that a software
// target can copy opaque spans without blending, skip empty ones and repeat identical rows
// instead of stretching them.
class TextureLayout {
public:
    // Pixels of one row: everything visible lies in [clearLeft, clearRight); [opaqueLeft,
    // opaqueRight) is fully opaque (empty when the row has no such span).
    struct Row {
        int clearLeft = 0;
        int opaqueLeft = 0;
        int opaqueRight = 0;
        int clearRight = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    TextureLayout() = default;
    // Reads premultiplied RGBA pixels.
    explicit TextureLayout(const PixelImage& pixels);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] const Row& row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    // First row of the run of identical rows that holds row y.
    [[nodiscard]] int runStart(int y) const { return runStart_[static_cast<std::size_t>(y)]; }
    // One past the last row of that run.
    [[nodiscard]] int runEnd(int y) const { return runEnd_[static_cast<std::size_t>(y)]; }
    [[nodiscard]] bool sameRows(int a, int b) const { return runStart(a) == runStart(b); }
    [[nodiscard]] bool opaque() const { return opaque_; }
    // The colour (0xRRGGBB) of a picture that is one opaque colour; a last row or column that is
    // only partly covered (the edge of art that ends between pixels) does not count.
    [[nodiscard]] const std::optional<std::uint32_t>& solidColor() const { return solid_; }
    // Its alpha: 255, or that of a picture whose every pixel is the same translucent colour.
    [[nodiscard]] std::uint8_t solidAlpha() const { return solidAlpha_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Row> rows_;
    std::vector<int> runStart_;
    std::vector<int> runEnd_;
    bool opaque_ = false;
    std::optional<std::uint32_t> solid_;
    std::uint8_t solidAlpha_ = 255;
};

} // namespace platform
