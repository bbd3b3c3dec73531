/*
 * Turns touch, mouse and key input into tile presses. Pointer events pass the duplicate check and
 * keys are turned into a lane position; both then meet in touchBegan and touchEnded, which serve
 * the pause button first and tiles second. A press is matched against nextTile, its twin and then
 * the pending rows, and a tap beyond the next row goes through the tolerance check, which may
 * press the skipped row for the player. collidingTile, collidingLane, lastY and guidelineY_ carry
 * state between these steps, so the order inside _checkTilePress matters.
 */
#include "game/play/PlayablePianoScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/config/UISounds.hpp"
#include "game/play/BonusTile.hpp"
#include "game/play/Tile.hpp"

#include "platform/display/Stage.hpp"
#include "platform/input/KeyCodes.hpp"

#include <cmath>

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::PlayablePianoScreen, halcyon::Screen,
                                 "keyrush.display.screens::PlayablePianoScreen")

namespace keyrush {

namespace {
// Keys D F J K play lanes 0 to 3.
int laneOfKey(int keyCode) {
    // The cases are upper-case letters, so the key code is compared as a key and not as a typed
    // character. The -1 for other keys must be tested before the lane is used as an index.
    switch (keyCode) {
    case 'D':
        return 0;
    case 'F':
        return 1;
    case 'J':
        return 2;
    case 'K':
        return 3;
    default:
        return -1;
    }
}
} // namespace

PlayablePianoScreen::PlayablePianoScreen() {
    setUp();
}

PlayablePianoScreen::PlayablePianoScreen(GameEnvironment& environment)
    : PianoScreen(environment) {
    setUp();
}

void PlayablePianoScreen::setUp() {
    setShouldAutoPlay(environment().switches().SHOULD_AUTO_PLAY_GAME);
    setShouldSpeedUp(true);
    setShouldDisplayScore(true);
    isAndroid = platformId == halcyon::Core::PLATFORM_ANDROID;
}

void PlayablePianoScreen::onEnter() {
    PianoScreen::onEnter();
    // This runs after the base class has entered, so startGame finds the screen already set up by
    // it.
    if (shouldAutoPlay()) {
        // A screen that plays itself also taps its own start tile.
        startGame();
    }
    // Keyboard listeners are added on the desktop; on other platforms onEnter ends here.
    if (platformId != halcyon::Core::PLATFORM_DESKTOP) {
        return;
    }
    const auto& stage = halcyon::Core::getInstance().stage();
    if (!stage) {
        return;
    }
    // shared_from_this needs a shared_ptr that already owns the screen, so this cannot move into
    // setUp, which the constructors call.
    auto self = std::static_pointer_cast<PlayablePianoScreen>(shared_from_this());
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(self));
    auto& events = halcyon::EventManager::getInstance();
    events.addEventListener(stage, platform::Event::KEY_DOWN,
                            halcyon::EventCallback::bind(self, &PlayablePianoScreen::onKeyDown), owner);
    events.addEventListener(stage, platform::Event::KEY_UP,
                            halcyon::EventCallback::bind(self, &PlayablePianoScreen::onKeyUp), owner);
}

bool PlayablePianoScreen::isDuplicate(const platform::Event& event, bool begin) {
    // The platform raises, for the primary finger, both a touch and a mouse event. The touch
    // comes first and is the one that counts; the mouse copy of the same press is dropped.
    const bool isTouch =
        event.type() == platform::Event::TOUCH_BEGIN || event.type() == platform::Event::TOUCH_END;
    // A touch is never dropped. It leaves a flag for its mouse copy: a primary TOUCH_BEGIN sets
    // primaryDown_, the mouse press that follows is reported as duplicate and clears it, and the
    // next mouse press counts again. Other fingers leave the flags alone, and with a mouse alone
    // both stay false, so its events pass.
    if (isTouch) {
        if (event.isPrimaryTouchPoint) {
            if (begin) {
                primaryDown_ = true;
            } else {
                primaryUpSeen_ = true;
            }
        }
        return false;
    }
    if (begin && primaryDown_) {
        primaryDown_ = false;
        return true;
    }
    if (!begin && primaryUpSeen_) {
        primaryUpSeen_ = false;
        return true;
    }
    return false;
}

void PlayablePianoScreen::onTouchBegin(platform::Event& event) {
    if (isDuplicate(event, true)) {
        return;
    }
    // A mouse press has no touch point, so it takes id 0; press and release must agree on the id
    // for a held tile to be let go.
    const bool isTouch = event.type() == platform::Event::TOUCH_BEGIN;
    touchBegan(isTouch ? event.touchPointID : 0, event.stageX, event.stageY);
}

void PlayablePianoScreen::onTouchEnd(platform::Event& event) {
    if (isDuplicate(event, false)) {
        return;
    }
    const bool isTouch = event.type() == platform::Event::TOUCH_END;
    touchEnded(isTouch ? event.touchPointID : 0, event.stageX, event.stageY);
}

double PlayablePianoScreen::keyTouchY(int lane) const {
    if (isBonusStage) {
        // In the bonus stage a key aims at the middle of the first unpressed bonus tile in its
        // lane. y() is a tile's bottom edge, so subtracting moves up into the tile.
        for (const auto& bonus : bonusStage().bonusTiles) {
            if (!bonus->hasBeenPressed && bonus->lane == lane) {
                return bonus->y() - geometry().tileHeight / 2.0;
            }
        }
    }
    // The height comes from the next tile whatever lane was asked for, so a key for another lane
    // lands in the same row and counts as a tap beside the tile.
    if (nextTile) {
        return nextTile->y() - geometry().halfTileHeight / 2.0;
    }
    return guidelineY();
}

void PlayablePianoScreen::onKeyDown(platform::Event& event) {
    if (event.keyCode == platform::KeyCodes::SPACE) {
        if (isWaitingForStart()) {
            startGame();
        }
        return;
    }
    if (event.keyCode == platform::KeyCodes::ESCAPE) {
        if (isEnabled) {
            pauseGame();
        }
        return;
    }
    const int lane = laneOfKey(event.keyCode);
    // A held key can send KEY_DOWN repeatedly; keyHeld_ lets the first one through until KEY_UP
    // clears it.
    if (lane < 0 || keyHeld_[static_cast<std::size_t>(lane)]) {
        return;
    }
    // The middle of the lane: lane 2 gives 2.5 lane widths.
    const double x = LANE_WIDTH * lane + LANE_WIDTH / 2.0;
    const double y = keyTouchY(lane);
    // This must come before the isEnabled test, because the screen is still disabled while it
    // waits for the revival touch.
    if (revival().isWaitingForRevivalTouch) {
        revivalTouch(x, y, KEY_TOUCH_BASE + lane);
        // A revival touch that hits enables the screen, so the key then counts as held and its
        // release is passed on. After a miss the key stays free to try again.
        keyHeld_[static_cast<std::size_t>(lane)] = isEnabled;
        return;
    }
    if (!isEnabled) {
        return;
    }
    keyHeld_[static_cast<std::size_t>(lane)] = true;
    touchBegan(KEY_TOUCH_BASE + lane, x, y);
}

void PlayablePianoScreen::onKeyUp(platform::Event& event) {
    const int lane = laneOfKey(event.keyCode);
    if (lane < 0 || !keyHeld_[static_cast<std::size_t>(lane)]) {
        return;
    }
    // Cleared before touchEnded, which ignores the release on a disabled screen; the key is thus
    // usable again even if the game was paused while it was down.
    keyHeld_[static_cast<std::size_t>(lane)] = false;
    touchEnded(KEY_TOUCH_BASE + lane, LANE_WIDTH * lane + LANE_WIDTH / 2.0, keyTouchY(lane));
}

bool PlayablePianoScreen::touchBegan(int touch, double x, double y) {
    if (!isEnabled) {
        return false;
    }
    // The button is tested before the tiles, so a tap on it cannot also count as a wrong tile.
    if (_checkCollisionWithUIObject(*hud().pauseButton, x, y)) {
        pausePressed = true;
        hud().pauseButton->setPressed(true, false);
        return true;
    }
    _checkTilePress(touch, x, y);
    return false;
}

bool PlayablePianoScreen::touchEnded(int touch, double x, double y) {
    if (!isEnabled) {
        return false;
    }
    // Pausing needs both the press and the release on the button. A release elsewhere falls
    // through, clears the pressed look and is handled as a tile release.
    if (pausePressed && _checkCollisionWithUIObject(*hud().pauseButton, x, y)) {
        halcyon::Core::getInstance().soundEffects().play(UISounds::BUTTON_CLICK);
        pauseGame();
        pausePressed = false;
        hud().pauseButton->setPressed(false, false);
        return true;
    }
    pausePressed = false;
    hud().pauseButton->setPressed(false, false);
    _checkTileRelease(touch);
    return false;
}

void PlayablePianoScreen::_checkTilePress(int touch, double x, double y) {
    // Bonus tiles can be pressed in any order, and a tap that hits none has no effect here.
    if (isBonusStage) {
        for (const auto& bonus : bonusStage().bonusTiles) {
            if (!bonus->hasBeenPressed && _checkCollisionWithBonusTile(*bonus, x, y)) {
                _onBonusTilePress(bonus);
                return;
            }
        }
        return;
    }
    if (!nextTile) {
        return;
    }
    // Matching.
    collidingTile.reset();
    collidingLane = -1;
    // brother is a weak pointer; lock gives null for a single tile, so each use of twin is
    // guarded.
    auto twin = nextTile->brother.lock();
    if (_checkCollisionWithTile(*nextTile, nextTile->getHeight(), x, y)) {
        collidingTile = nextTile;
        collidingLane = nextTile->lane;
    } else if (twin && _checkCollisionWithTile(*twin, twin->getHeight(), x, y)) {
        collidingTile = twin;
        collidingLane = twin->lane;
    } else {
        // Neither hit box matched, so the tap is matched by height alone: the first pending tile
        // whose span contains y is taken, and the lane comes from x. Tile and lane may therefore
        // disagree, which is how a tap beside a tile is recognised.
        for (const auto& pending : board().pendingTiles) {
            if (pending->y() - pending->getHeight() < y && y < pending->y()) {
                collidingTile = pending;
                collidingLane = getLaneFromCoordX(x);
                break;
            }
        }
    }
    // Read before the press, so the guideline is adjusted against the row that was tapped.
    const double nextY = nextTile->y();
    if (collidingTile && collidingTile == nextTile && collidingLane == nextTile->lane) {
        _adjustGuidelineY(y, 1.0, nextY);
        // A copy, so the lines below keep working on the tapped tile even if nextTile is
        // reassigned.
        auto pressed = nextTile;
        _onTilePress(pressed, touch);
        if (pressed->isLong() && y < pressed->y()) {
            // The argument is the tap's height above the tile's bottom plus half of
            // halfTileHeight: bottom 800, tap 700 and halfTileHeight 120 give 100 + 60 = 160.
            pressed->adjustTilePartBasedOnTouchPoint(pressed->y() - y + geometry().halfTileHeight / 2.0);
        }
        chooseNextTile();
    } else if (twin && collidingTile == twin && !twin->hasBeenPressed && collidingLane == twin->lane) {
        _adjustGuidelineY(y, 1.5, nextY);
        _onTilePress(twin, touch);
        chooseNextTile();
    } else if (collidingTile) {
        _checkTolerance(y, touch);
    }
    // Stored after _checkTolerance, which needs the previous tap's height to measure the distance.
    lastY = y;
    // Small differences are left to the gradual steps of _adjustGuidelineY; beyond two tile
    // heights the guideline jumps to the tap.
    if (std::abs(y - guidelineY_) > 2.0 * geometry().tileHeight) {
        guidelineY_ = y;
    }
    limitGuideline();
}

void PlayablePianoScreen::limitGuideline() {
    const double p = halcyon::ViewPort::getInstance().proportion();
    // y grows downwards, so std::min keeps the guideline from sinking below this. With
    // halfTileHeight 120 the limit is 994 for a proportion under 1.5, else 904.
    const double lowest =
        p < 1.5 ? 1024.0 - geometry().halfTileHeight / 4.0 : 1024.0 - geometry().halfTileHeight;
    guidelineY_ = std::min(guidelineY_, lowest);
}

void PlayablePianoScreen::_checkTileRelease(int touch) {
    if (!isBonusStage) {
        _onTileRelease(touch);
    }
}

void PlayablePianoScreen::_checkTolerance(double y, int touch) {
    if (!collidingTile || !nextTile) {
        return;
    }
    auto tile = collidingTile;
    const int lane = collidingLane;
    // The first tap has no predecessor and counts as distance 0, hence near.
    const double distance = lastY ? std::trunc(std::abs(y - *lastY)) : 0.0;
    bool near = distance < geometry().tileHeight;
    const double now = environment().nowMilliseconds();
    // Except on Android, a further tap is forgiven only once more than TOLERANCE_INTERVAL_MS has
    // passed since the last forgiven one.
    if (near && !isAndroid) {
        near = !lastToleranceTime || now - *lastToleranceTime > TOLERANCE_INTERVAL_MS;
    }
    auto wrong = [&] {
        if (!tile->hasBeenPressed) {
            onWrongTile(tile, lane);
        }
    };
    if (!near) {
        wrong();
        return;
    }
    // Target.
    std::shared_ptr<Tile> target;
    // The tap must be in the lane of the tile or of its twin; otherwise target stays null and the
    // tap is wrong.
    if (lane == tile->lane) {
        target = tile;
    } else if (auto b = tile->brother.lock(); b && b->lane == lane) {
        target = b;
    }
    if (!target) {
        wrong();
        return;
    }
    // Forgiving.
    const int gap = tile->uniqueId - nextTile->uniqueId;
    bool forgiven = false;
    if (gap == 1) {
        if (tile->brother.lock() != nextTile) {
            _tolerancePress(nextTile, touch);
            forgiven = true;
        }
    } else if (gap == 2 || gap == 3) {
        const double nextTop = nextTile->y() - nextTile->getHeight();
        // The tapped tile's bottom must lie at the next tile's top, so the two rows are adjacent.
        // Two skipped single rows also give a gap of 2 but fail here.
        if (std::abs(nextTop - tile->y()) < geometry().halfTileHeight) {
            // Both pointers are taken first, because _tolerancePress ends by choosing a new
            // nextTile.
            auto skipped = nextTile;
            auto skippedTwin = skipped->brother.lock();
            _tolerancePress(skipped, touch);
            if (skippedTwin && !skippedTwin->hasBeenPressed) {
                _tolerancePress(skippedTwin, touch);
            }
            forgiven = true;
        }
    }
    if (!forgiven && !tile->hasBeenPressed) {
        onWrongTile(tile, lane);
        return;
    }
    if (gap > 0) {
        _onTilePress(target, touch);
        if (tile->isLong() && y < tile->y()) {
            tile->adjustTilePartBasedOnTouchPoint(tile->y() - y + geometry().halfTileHeight / 2.0);
        }
        chooseNextTile();
        lastToleranceTime = now;
    }
}

void PlayablePianoScreen::_tolerancePress(const std::shared_ptr<Tile>& tile, int touch) {
    _onTilePress(tile, touch, true);
    // Released at once under the same id, so the touch is free to hold the tile that was really
    // tapped.
    _onTileRelease(touch, true);
    chooseNextTile();
}

void PlayablePianoScreen::_adjustGuidelineY(double y, double factor, double nextTileY) {
    const double p = halcyon::ViewPort::getInstance().proportion();
    if (p < 1.5 || currentTempo < 130) {
        // At a low proportion or tempo the guideline follows the next tile. With tileHeight 240,
        // halfTileHeight 120 and the guideline at 700, a next tile at 400 is 300 away and moves it
        // up by 60 to 640; one at 850 moves it down to 760.
        if (guidelineY_ - nextTileY > geometry().tileHeight) {
            guidelineY_ -= geometry().halfTileHeight / 2.0;
        } else if (nextTileY - guidelineY_ > geometry().halfTileHeight) {
            guidelineY_ += geometry().halfTileHeight / 2.0;
        }
    } else {
        // Here the tap itself is followed; factor 1.5, used for a twin, asks for a tap further
        // above before the guideline moves up.
        if (guidelineY_ - y > geometry().tileHeight * factor) {
            guidelineY_ -= geometry().halfTileHeight / 4.0;
        } else if (y - guidelineY_ > -geometry().halfTileHeight) {
            guidelineY_ += geometry().tileHeight / 8.0;
        }
    }
}

} // namespace keyrush
