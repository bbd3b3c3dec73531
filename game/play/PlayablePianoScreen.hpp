#pragma once

#include "game/play/PianoScreen.hpp"

#include <array>
#include <optional>

namespace keyrush {

// The game screen the player gets: touches (and on the desktop the mouse and the D F J K
// keys) press tiles, with a wide hit box, forgiven skipped rows and a guideline that follows
// where the player taps.
class PlayablePianoScreen : public PianoScreen {
public:
    static constexpr double TOLERANCE_INTERVAL_MS = 15000.0;
    // Touch id of the keyboard lanes: one per key, clear of real touch ids, so a held key holds
    // a long tile and its release lets go.
    static constexpr int KEY_TOUCH_BASE = 1000;

    PlayablePianoScreen();
    explicit PlayablePianoScreen(GameEnvironment& environment);

    void onEnter() override;
    void onTouchBegin(platform::Event& event) override;
    void onTouchEnd(platform::Event& event) override;
    void onKeyDown(platform::Event& event);
    void onKeyUp(platform::Event& event);

    // What a touch means; true when the pause button took it.
    bool touchBegan(int touch, double x, double y);
    bool touchEnded(int touch, double x, double y);

    void _checkTilePress(int touch, double x, double y);
    void _checkTileRelease(int touch);
    void _checkTolerance(double y, int touch);
    void _tolerancePress(const std::shared_ptr<Tile>& tile, int touch);
    void _adjustGuidelineY(double y, double factor, double nextTileY);

    std::shared_ptr<Tile> collidingTile;
    int collidingLane = -1;
    std::optional<double> lastToleranceTime;
    bool isAndroid = false;
    std::optional<double> lastY;
    bool pausePressed = false;

private:
    void setUp();
    void limitGuideline();
    // Where a key taps its lane: the next tile's bottom half row, else the guideline.
    [[nodiscard]] double keyTouchY(int lane) const;
    // The physical press a pointer event belongs to (a touch and the mouse it also raises
    // count once).
    [[nodiscard]] bool isDuplicate(const platform::Event& event, bool begin);

    int lastPrimaryTouch_ = -1;
    std::array<bool, 4> keyHeld_{};
    bool primaryDown_ = false;
    bool primaryUpSeen_ = false;
};

} // namespace keyrush
