#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"
#include "platform/core/PixelImage.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {
class DisplayObject;
}

namespace halcyon {

// The design area is 768 x 1024 units, scaled to the screen width and aligned to the
// bottom; taller screens show extra height above y = 0. A screen wider than the design's
// proportion (a desktop window, a landscape monitor) shows the design column at the height's
// scale, centred, with side room that only backgrounds fill.
class ViewPort : public Object, public Singleton<ViewPort> {
public:
    static constexpr int originalX = 768;
    static constexpr int originalY = 1024;
    // Six threes here, five in the starting proportion below: layouts were tuned with both.
    static constexpr double originalProportion = 1.333333;
    static constexpr double startingProportion = 1.33333;
    static constexpr double proportionCap = 1.95;

    ViewPort();

    // Takes the screen's pixel size (what a phone does on creation, and the desktop on every
    // change of its window). Wider than 3:4 counts as 3:4 plus side room.
    void measureScreen(int widthPixels, int heightPixels);

    [[nodiscard]] double proportion() const { return proportion_; }
    void setProportion(double value);

    [[nodiscard]] double totalProportion() const { return totalProportion_; }
    [[nodiscard]] double offsetProportion() const { return offsetProportion_; }
    [[nodiscard]] double relativeProportion() const { return relativeProportion_; }
    [[nodiscard]] double relativeProportionInverse() const { return relativeProportionInverse_; }
    [[nodiscard]] double relativeTotalProportion() const { return relativeTotalProportion_; }
    [[nodiscard]] double relativeTotalProportionInverse() const { return relativeTotalProportionInverse_; }

    [[nodiscard]] double getExtraHeight() const;
    [[nodiscard]] double getOffsetHeight() const;
    // Top of a full-screen overlay and its height (curtain, shadows).
    [[nodiscard]] double getScreenTop() const { return -(getExtraHeight() + getOffsetHeight()); }
    [[nodiscard]] double getScreenHeight() const { return originalY + getExtraHeight() + getOffsetHeight(); }
    // Design units visible beside the 768-unit column on each side (0 unless the screen is wide).
    [[nodiscard]] double getSideWidth() const { return sideWidth_; }
    [[nodiscard]] double getScreenLeft() const { return -sideWidth_; }
    [[nodiscard]] double getScreenWidth() const { return originalX + 2.0 * sideWidth_; }

    // Desktop only: pretend the screen has this proportion.
    void setCustomProportionForDebugging(double value);

    // The whole screen from its top edge: 768 wide, 768 x totalProportion high, opaque, the
    // object drawn over the background colour and moved down by the extra and offset heights.
    [[nodiscard]] platform::PixelImage getSnapshot(platform::DisplayObject& object,
                                                   std::uint32_t backgroundRgb) const;
    [[nodiscard]] platform::PixelImage getSnapshot(platform::DisplayObject& object) const;
    // Saves that picture as JPEG (quality 100) under <documents>/<totalProportion>/screenshotN.jpg;
    // returns the path written, or nothing when it could not be written.
    std::optional<std::filesystem::path> getAndSaveSnapShot(platform::DisplayObject& object);

    // The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents) unless set.
    void setDocumentsDirectory(std::filesystem::path directory) { documents_ = std::move(directory); }
    [[nodiscard]] std::filesystem::path documentsDirectory() const;
    [[nodiscard]] static std::string decimal(double value);

    [[nodiscard]] int snapshotCount() const { return snapshotCount_; }

private:
    double proportion_ = startingProportion;
    double totalProportion_ = startingProportion;
    double offsetProportion_ = 0.0;
    double relativeProportion_ = startingProportion / originalProportion;
    double relativeProportionInverse_ = originalProportion / startingProportion;
    double relativeTotalProportion_ = startingProportion / originalProportion;
    double relativeTotalProportionInverse_ = originalProportion / startingProportion;
    double sideWidth_ = 0.0;
    int snapshotCount_ = 0;
    std::filesystem::path documents_;
};

} // namespace halcyon
