#pragma once

#include "game/music/TileData.hpp"
#include "game/play/TileGenerator.hpp"
#include "game/play/TilePartData.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"
#include "platform/tween/TweenHandle.hpp"

#include <memory>
#include <vector>

namespace keyrush {

class TileHost;

// A falling song tile: a stack of half-row parts with markers where notes sound. One-row
// tiles are tapped; long tiles are held while a highlight fills them from the bottom. Notes
// sound only when the part that holds them passes the host's guideline. y is the bottom edge,
// x the centre.
class Tile : public platform::Container {
public:
    // The current game's values (its rows answer their own through the host's geometry).
    static inline double HEIGHT_TOLERANCE = 0.0;
    static constexpr double SPACING_FIX = TileGenerator::SPACING_FIX;
    // The visible top of the screen (<= 0 on screens taller than 3:4).
    static inline double EXTRA_HEIGHT = 0.0;
    static constexpr int MAX_SCORE_PICTURE = 10;

    explicit Tile(TileHost& host);

    void init();
    void initWithLength(double length);
    void reset();
    void populateWithData(const TileData& tileData, int id);
    // Lays the parts out again for the host's new row height; `ratio` is new row over old.
    void relayout(double ratio);

    [[nodiscard]] bool isLong() const { return !middleTiles.empty(); }
    [[nodiscard]] double getHeight() const;
    [[nodiscard]] double getScore() const;
    [[nodiscard]] double length() const { return length_; }
    [[nodiscard]] int middleCount() const { return static_cast<int>(middleTiles.size()); }

    void press(int touch);
    void release() {
        isPressed = false;
        touchID = -1;
    }
    void update(double movement);
    void checkNextTickToPlay();
    void adjustTilePartBasedOnTouchPoint(double distance);
    void showScore();
    void initDisplayStatus();
    void updateDisplayStatus() { initDisplayStatus(); }
    void toggleVisibility(bool on);
    // Hides the points picture (a failure was marked on this tile).
    void hideScore();

    // Which parts are drawn now: bottom, middles, top (for tests and the failure display).
    [[nodiscard]] bool isBottomDrawn() const;
    [[nodiscard]] bool isMiddleDrawn(int k) const;
    [[nodiscard]] bool isTopDrawn() const;
    [[nodiscard]] double overlayHeight() const { return overlayHeight_; }
    [[nodiscard]] int scorePicture() const { return scorePicture_; }
    [[nodiscard]] bool isScoreShown() const;
    [[nodiscard]] bool showsLongLook() const;

    TilePartData bottomTile;
    TilePartData topTile;
    std::vector<TilePartData> middleTiles;
    std::shared_ptr<TileGenerator> background;
    std::shared_ptr<TileGenerator> altBackground;
    // The pressed fill: a straight-edged body above a bottom piece shaped like the tile's own
    // rounded bottom, so the fill never shows outside the tile.
    std::shared_ptr<platform::Container> highlightImage;
    std::shared_ptr<platform::Bitmap> scoreBox;
    const TileData* data = nullptr;
    int uniqueId = 0;
    int dataID = -1;
    int lane = -1;
    std::weak_ptr<Tile> brother;
    int touchID = -1;
    bool isPressed = false;
    bool hasBeenPressed = false;
    bool isDone = false;
    bool isSpecial = false;
    bool isHidden = false;
    double currentTick = 0.0;
    double nextTickToPlay = 0.0;
    TilePartData* fillingTile = nullptr;
    int filledParts = 0;
    platform::TweenHandle scoreTween;
    bool didTweenScore = false;

private:
    std::shared_ptr<platform::Bitmap> fillBody_;
    std::shared_ptr<platform::Bitmap> fillBottom_;
    std::shared_ptr<platform::Bitmap> fillTop_;
    [[nodiscard]] double half() const;
    void shiftTilePart(bool advanceTick);
    void setOverlayHeight(double h);
    void soundNotesAt(double offset);
    [[nodiscard]] TilePartData* partAfter(const TilePartData* part);
    [[nodiscard]] const std::shared_ptr<TileGenerator>& shownDrawing() const;
    void bringCircleToFront(const TilePartData& part);
    [[nodiscard]] double scoreStartY() const;
    [[nodiscard]] bool tallScreen() const;

    TileHost& host_;
    double length_ = 1.0;
    double overlayHeight_ = 0.0;
    int scorePicture_ = 1;
    bool useAlt_ = false;
};

} // namespace keyrush
