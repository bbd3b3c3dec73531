/*
 * Turns the screen's pixel size into the proportions and heights that layouts use, and draws
 * snapshots with those same figures. Measuring goes through setProportion, which derives the whole
 * set at once, so the values agree with each other. The height above the design area is split in
 * two: extra height up to the proportion cap, and offset height for what lies beyond it. Snapshots
 * add both to place design y = 0 in the picture.
 */
#include "framework/display/ViewPort.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/Snapshot.hpp"
#include "platform/display/Stage.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

HALCYON_REGISTER_CLASS(halcyon::ViewPort, "halcyon.display::ViewPort")

namespace halcyon {

ViewPort::ViewPort() {
    // On the desktop, or without a known screen size, the starting proportion stays until someone
    // measures.
    if (Core::exists()) {
        auto& core = Core::getInstance();
        if (core.getPlatform() != Core::PLATFORM_DESKTOP && core.screenWidth() > 0) {
            measureScreen(core.screenWidth(), core.screenHeight());
        }
    }
}

void ViewPort::measureScreen(int widthPixels, int heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        return;
    }
    const double measured = static_cast<double>(heightPixels) / static_cast<double>(widthPixels);
    // A 1920 x 1080 window measures 0.5625: at the height's scale 1024 / 0.5625 = 1820.4 units are
    // visible, which leaves (1820.4 - 768) / 2 = 526.2 on each side.
    if (measured < originalProportion) {
        // The column keeps its 3:4 layout; the rest of the width is room at its sides.
        setProportion(originalProportion);
        // Comes after setProportion, which resets the side width to 0.
        sideWidth_ = (originalY / measured - originalX) / 2.0;
        return;
    }
    setProportion(measured);
}

// Keeps proportion_ + offsetProportion_ equal to the total. A 1080 x 2400 screen gives 2.222,
// split into 1.95 and 0.272. The value must be above zero, since the inverses divide by it.
void ViewPort::setProportion(double value) {
    sideWidth_ = 0.0;
    proportion_ = value;
    offsetProportion_ = 0.0;
    if (value > proportionCap) {
        offsetProportion_ = value - proportionCap;
        proportion_ = proportionCap;
    }
    totalProportion_ = value;
    relativeProportion_ = proportion_ / originalProportion;
    relativeProportionInverse_ = originalProportion / proportion_;
    relativeTotalProportion_ = totalProportion_ / originalProportion;
    relativeTotalProportionInverse_ = originalProportion / totalProportion_;
}

// For a proportion of 1.95 this is 1024 * 1.95 / 1.333333 - 1024, about 473.6 units.
double ViewPort::getExtraHeight() const {
    return originalY * proportion_ / originalProportion - originalY;
}

double ViewPort::getOffsetHeight() const {
    return originalY * offsetProportion_ / originalProportion;
}

void ViewPort::setCustomProportionForDebugging(double value) {
    if (Core::exists() && Core::getInstance().getPlatform() == Core::PLATFORM_DESKTOP) {
        // Bypasses measureScreen, so a value below 3:4 gets no side room, and the next measurement
        // replaces it.
        setProportion(value);
    }
}

} // namespace halcyon

namespace halcyon {

platform::PixelImage ViewPort::getSnapshot(platform::DisplayObject& object) const {
    // Black is used when there is no stage to ask.
    std::uint32_t background = 0x000000;
    if (Core::exists() && Core::getInstance().stage()) {
        background = Core::getInstance().stage()->backgroundColor();
    }
    return getSnapshot(object, background);
}

platform::PixelImage ViewPort::getSnapshot(platform::DisplayObject& object,
                                           std::uint32_t backgroundRgb) const {
    platform::PixelImage out;
    out.width = originalX;
    out.height = static_cast<int>(std::lround(originalX * totalProportion_));
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    const std::uint8_t bg[4] = {static_cast<std::uint8_t>((backgroundRgb >> 16U) & 0xFFU),
                                static_cast<std::uint8_t>((backgroundRgb >> 8U) & 0xFFU),
                                static_cast<std::uint8_t>(backgroundRgb & 0xFFU), 255};
    // The background is painted first, so an object that draws nothing still yields a full opaque
    // picture.
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        std::copy(bg, bg + 4, out.rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const platform::PixelImage drawn = platform::Snapshot::ofObject(object, 1.0);
    if (drawn.empty()) {
        return out;
    }
    // The object's picture starts at its bounds' corner; the screen's top is -(extra + offset).
    const auto bounds = object.localBounds();
    const int left = static_cast<int>(std::lround(bounds.x));
    // At 1080 x 2400 the two heights add up to 682.7, so design y = 0 falls on row 683 of 1707.
    const int top = static_cast<int>(std::lround(bounds.y + getExtraHeight() + getOffsetHeight()));
    for (int y = 0; y < drawn.height; ++y) {
        const int ty = top + y;
        // Parts of the object outside the screen are cut off, which also keeps the index into
        // out.rgba in range.
        if (ty < 0 || ty >= out.height) {
            continue;
        }
        for (int x = 0; x < drawn.width; ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= out.width) {
                continue;
            }
            const std::uint8_t* s = &drawn.rgba[(static_cast<std::size_t>(y) * drawn.width + x) * 4];
            std::uint8_t* d = &out.rgba[(static_cast<std::size_t>(ty) * out.width + tx) * 4];
            const int keep = 255 - s[3]; // premultiplied "over" an opaque picture
            for (int c = 0; c < 3; ++c) {
                // Adding 127 rounds the division to nearest. Colour 100 with alpha 128 over 200
                // gives 100 + (200 * 127 + 127) / 255 = 200.
                d[c] = static_cast<std::uint8_t>(std::min(255, s[c] + (d[c] * keep + 127) / 255));
            }
            d[3] = 255;
        }
    }
    return out;
}

std::string ViewPort::decimal(double value) {
    char buffer[64];
    // to_chars ignores the locale and writes the shortest text that reads back as the same value,
    // so 1.95 becomes "1.95" and can name a folder.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::filesystem::path ViewPort::documentsDirectory() const {
    if (!documents_.empty()) {
        return documents_;
    }
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg != nullptr && *xdg != '\0') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / "Documents";
    }
    return std::filesystem::current_path();
}

std::optional<std::filesystem::path> ViewPort::getAndSaveSnapShot(platform::DisplayObject& object) {
    const platform::PixelImage picture = getSnapshot(object);
    const std::filesystem::path folder = documentsDirectory() / decimal(totalProportion_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / ("screenshot" + std::to_string(snapshotCount_) + ".jpg");
    // If the folder could not be made, the save is not tried. After a failure the next attempt
    // uses the same number again.
    if (error || !platform::ImageFile::saveJpeg(picture, file.string(), 100)) {
        return std::nullopt; // a failed save does not count
    }
    ++snapshotCount_;
    return file;
}

} // namespace halcyon
