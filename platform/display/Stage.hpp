#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/StageQuality.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The root of the display tree. Layouts use a design space of 768 x 1024 units, scaled
// uniformly to the window's width and aligned to its bottom; a taller window shows extra
// height above y = 0 (negative y). A window wider than 3:4 shows the 768-unit column at the
// height's scale, centred, with room at both sides. A layout made for another window shape can
// be kept (pinDesignArea): its area is then fitted whole into the window, centred across and
// aligned to the bottom. Create it with std::make_shared.
class Stage : public Container {
public:
    static constexpr double DESIGN_WIDTH = 768.0;
    static constexpr double DESIGN_HEIGHT = 1024.0;

    Stage();

    // Takes the window's new size; dispatches "resize" when it changed.
    void resize(int pixelWidth, int pixelHeight);
    // Keeps showing this design area whole, whatever the window's shape; nullopt follows the
    // window again.
    void pinDesignArea(std::optional<Rect> area);
    [[nodiscard]] const std::optional<Rect>& pinnedDesignArea() const { return pinned_; }
    [[nodiscard]] int pixelWidth() const { return pixelWidth_; }
    [[nodiscard]] int pixelHeight() const { return pixelHeight_; }
    // Pixels per design unit.
    [[nodiscard]] double displayScale() const { return scale_; }
    // Design y of the window's top edge (<= 0 when the window is taller than 3:4) and the
    // visible height in design units.
    [[nodiscard]] double visibleTop() const { return -offsetY_ / scale_; }
    [[nodiscard]] double visibleHeight() const { return pixelHeight_ / scale_; }
    // Design x of the window's left edge (< 0 when the window is wider than the column) and the
    // visible width in design units.
    [[nodiscard]] double visibleLeft() const { return -offsetX_ / scale_; }
    [[nodiscard]] double visibleWidth() const { return pixelWidth_ / scale_; }
    // Design units to window pixels.
    [[nodiscard]] const Affine& deviceMatrix() const { return device_; }
    [[nodiscard]] Point toDesign(double pixelX, double pixelY) const;
    [[nodiscard]] Point toPixels(Point design) const { return device_.apply(design); }

    [[nodiscard]] StageQuality quality() const { return quality_; }
    void setQuality(StageQuality q) { quality_ = q; }
    [[nodiscard]] std::uint32_t backgroundColor() const { return background_; }

    // The 3D perspective of the root (field of view in degrees, projection centre in design
    // units). Kept for whoever sets it; nothing in the tree is placed in depth, so drawing is flat.
    struct Perspective {
        double fieldOfView = 55.0;
        double centerX = DESIGN_WIDTH / 2.0;
        double centerY = DESIGN_HEIGHT / 2.0;
    };
    [[nodiscard]] const Perspective& perspective() const { return perspective_; }
    void setPerspective(const Perspective& p) { perspective_ = p; }
    void setBackgroundColor(std::uint32_t rgb) { background_ = rgb; }

    // The object that takes the pointer at a stage point; the stage itself when nothing else does.
    [[nodiscard]] DisplayObject* pointerTarget(Point stagePoint);

    // One frame: playing clips move on a look, then "enterFrame" goes to the stage's listeners.
    void enterFrame(double frameSeconds = 1.0 / 60.0);
    void addPlayingClip(const std::shared_ptr<Clip>& clip);
    [[nodiscard]] std::size_t playingClipCount() const { return playing_.size(); }

    // Lists for holding a subtree while it hears that it joined or left the stage, kept with
    // their room so adding and removing children allocates nothing once they have grown.
    using NodeList = std::vector<std::shared_ptr<DisplayObject>>;
    [[nodiscard]] NodeList takeNodeList();
    void giveBackNodeList(NodeList list);

private:
    int pixelWidth_ = 768;
    int pixelHeight_ = 1024;
    double scale_ = 1.0;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
    std::optional<Rect> pinned_;
    Affine device_;
    StageQuality quality_ = StageQuality::High;
    std::uint32_t background_ = 0x000000;
    Perspective perspective_;
    std::vector<std::weak_ptr<Clip>> playing_;
    Event enterFrameEvent_{Event::ENTER_FRAME};
    std::vector<NodeList> spareNodeLists_;

    void place();
};

} // namespace platform
