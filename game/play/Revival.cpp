/*
 * Carries a failed game from the mistake to either its end or its continuation. wrongTile and
 * tileMissed both lead to markFailure, whose blinking sequence ends in offer; that shows the
 * dialog or ends the game. After the video, videoWatched rebuilds the board with
 * resetToCurrentTile and waits until touch hits the tile to go on from. Delayed steps and dialog
 * callbacks hold the screen weakly, so they do nothing once it is gone.
 */
#include "game/play/Revival.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/tweens/Animations.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/play/PianoScreen.hpp"
#include "game/play/Tile.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/Store.hpp"

#include "platform/display/Stage.hpp"

#include <algorithm>
#include <cmath>

namespace keyrush {

namespace {
using A = halcyon::Animations;
}

void Revival::wrongTile(const std::shared_ptr<Tile>& tile, int lane) {
    screen_.playEffect(UISounds::LOSE);
    markFailure(tile, lane);
    if (tile && lane == tile->lane) {
        for (const auto& e : screen_.board().displayingTiles) {
            auto before = GameBoard::asTile(e);
            // The tile just before the failed one loses its highlight if it has no twin; expired
            // is also true for a brother that was never set.
            if (before && before->uniqueId == tile->uniqueId - 1 && before->brother.expired()) {
                before->highlightImage->setVisible(false);
            }
        }
    }
}

void Revival::tileMissed() {
    auto& tiles = screen_.board().displayingTiles;
    // y grows downwards, so subtracting this lifts each element by a tile height plus half the
    // tile speed.
    const double rise = screen_.geometry().tileHeight + screen_.tileSpeed / 2.0;
    for (const auto& e : tiles) {
        A::engine().to(e, 0.2, {{A::y(), e->y() - rise}});
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(2, tiles.size()); ++i) {
        if (auto tile = GameBoard::asTile(tiles[i])) {
            tile->setVisible(true);
            tile->toggleVisibility(true);
        }
    }
    auto self = screen_.weakSelf();
    A::engine()
        .sequence(std::static_pointer_cast<platform::DisplayObject>(screen_.hud().wrongHighlight))
        .wait(0.2)
        .call([self] {
            auto s = self.lock();
            if (!s) {
                return;
            }
            // Without a next tile the front element of the board is marked; with an empty board
            // the target is null and markFailure ends the game.
            std::shared_ptr<platform::DisplayObject> target = s->nextTile;
            if (!target && !s->board().displayingTiles.empty()) {
                target = s->board().displayingTiles.front();
            }
            int lane = 0;
            if (auto t = GameBoard::asTile(target)) {
                lane = t->lane;
            }
            s->revival().markFailure(target, lane);
            s->playEffect(UISounds::LOSE);
        })
        .start();
}

void Revival::markFailure(const std::shared_ptr<platform::DisplayObject>& element, int lane) {
    // With nothing to mark there is no blinking and no offer.
    if (!element) {
        screen_.onGameLost();
        return;
    }
    const auto& rows = screen_.geometry();
    const auto tile = GameBoard::asTile(element);
    const double drawnHeight = tile ? tile->getHeight() : rows.tileHeight;
    auto& hud = screen_.hud();
    hud.showFailure(screen_, element->y(), drawnHeight);
    screen_.putTileOnLane(*hud.wrongHighlight, lane);
    if (tile) {
        tile->hideScore();
    }
    // Neighbours snap to the failed tile.
    auto& tiles = screen_.board().displayingTiles;
    const auto it = std::find(tiles.begin(), tiles.end(), element);
    if (it != tiles.end()) {
        if (it != tiles.begin()) {
            if (auto before = GameBoard::asTile(*(it - 1))) {
                // Tiles hang from their bottom edge, so the earlier neighbour touches when its y
                // is the failed element's y plus its own height: 600 and a height of 240 give 840.
                // It is moved only if it is already close, so real gaps stay.
                const double target = element->y() + before->getHeight();
                if (std::abs(before->y() - target) < rows.halfTileHeight / 2.0) {
                    before->setY(target);
                }
            }
        }
        if (it + 1 != tiles.end()) {
            const auto& after = *(it + 1);
            const double target = element->y() - drawnHeight;
            if (std::abs(after->y() - target) < rows.halfTileHeight / 2.0) {
                after->setY(target);
            }
        }
    }
    // The mark blinks, then the offer.
    auto seq = A::engine().sequence(std::static_pointer_cast<platform::DisplayObject>(hud.wrongHighlight));
    std::weak_ptr<platform::Container> marker = hud.wrongHighlight;
    // An even number of toggles leaves the mark as visible as it was at the start. Eight steps of
    // 0.05 take 0.4 seconds and the wait below fills the total to 0.7.
    for (int i = 0; i < 8; ++i) {
        seq.wait(0.05).call([marker] {
            if (auto m = marker.lock()) {
                m->setVisible(!m->visible());
            }
        });
    }
    auto self = screen_.weakSelf();
    seq.wait(0.7 - 8 * 0.05).call([self] {
        if (auto s = self.lock()) {
            s->revival().offer();
        }
    });
    seq.start();
}

void Revival::offer() {
    auto& env = screen_.environment();
    auto& ads = halcyon::AdManager::getInstance();
    // The debug switch skips all the other conditions. Without it a video must be cached,
    // canRevive set and the limit not yet reached.
    if (!(env.switches().SHOULD_ALWAYS_SHOW_VIDEO_PROMPT ||
          (ads.hasCachedRewardedVideo() && canRevive && revives < PianoScreen::MAX_REVIVES_ALLOWED))) {
        screen_.onGameLost();
        return;
    }
    screen_.playEffect(UISounds::BRIGHT_REVEAL);
    ads.videoAdLocation = AdLocations::GAME;
    const auto& settings = AppData::getInstance();
    const std::string message = "<font color='" + settings.specialColorHighlight +
                                "'>Watch a video</font> to revive from where you stopped?";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    auto self = screen_.weakSelf();
    dialog->setup("Bonus", message, std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO);
    dialog->setCallbacks(
        [self] {
            if (auto s = self.lock()) {
                s->acceptRevival();
            }
        },
        [self] {
            if (auto s = self.lock()) {
                s->onGameLost();
            }
        });
    halcyon::StageUIController::getInstance().addComponent(dialog);
    env.onRevivalOffered();
    // Score, coins and stars are saved while the dialog is open, before the player has answered.
    if (PersistentData::hasInstance()) {
        const auto& store = Store::getInstance();
        PersistentData::getInstance().setGameRecoveryData(store.gameScore, store.gameCoins, store.gameStars);
    }
}

void Revival::accept() {
    // Used up on acceptance; unless the debug switch is on, offer ends the game until this is set
    // again.
    canRevive = false;
    // With the switch on no video is shown, and the game continues as if one had been watched.
    if (screen_.environment().switches().SHOULD_ALWAYS_SHOW_VIDEO_PROMPT) {
        screen_.onVideoWatched();
    } else {
        halcyon::AdManager::getInstance().showRewardedVideo();
    }
}

void Revival::videoWatched() {
    screen_.lastTime = -1.0;
    screen_.hud().wrongHighlight->setVisible(false);
    ++revives;
    screen_.environment().onRevived(revives);
    // Before the wait begins, since touch tests against the nextTile this settles on.
    resetToCurrentTile();
    isWaitingForRevivalTouch = true;
    const auto& stage = halcyon::Core::getInstance().stage();
    if (stage) {
        // Kept in a member because stopListening must remove the same listener that was added
        // here.
        listener_.emplace(std::static_pointer_cast<PianoScreen>(screen_.shared_from_this()),
                          &PianoScreen::onRevivalTouch);
        stage->addEventListener(screen_.platformId == halcyon::Core::PLATFORM_DESKTOP
                                    ? platform::Event::MOUSE_UP
                                    : platform::Event::TOUCH_BEGIN,
                                *listener_);
    }
}

void Revival::stopListening() {
    if (const auto& stage = halcyon::Core::getInstance().stage(); stage && listener_) {
        // Both types are removed, so the platform's choice need not be remembered.
        stage->removeEventListener(platform::Event::MOUSE_UP, *listener_);
        stage->removeEventListener(platform::Event::TOUCH_BEGIN, *listener_);
    }
}

void Revival::resetToCurrentTile() {
    auto& board = screen_.board();
    // A reference, so assigning next below changes the screen's nextTile itself.
    auto& next = screen_.nextTile;
    board.pendingTiles.clear();
    if (!next) {
        screen_.chooseNextTile();
    }
    if (next) {
        // The board restarts one tick before the next tile, so startsAt 40 gives 39. This and dy
        // are set before the loop puts tiles on their ticks.
        board.bottomTick = next->data->startsAt - 1;
    }
    board.dy = board.halfRowStep();
    board.dyAtPlacement = board.dy;
    for (const auto& e : board.displayingTiles) {
        // A tween still running, such as the lift in tileMissed, would move the element away
        // again.
        A::engine().stopTarget(e);
        auto tile = GameBoard::asTile(e);
        if (!tile) {
            // Elements that are not tiles are parked one tile height below the screen.
            e->setY(TileGeometry::SCREEN_BOTTOM + board.geometry.tileHeight);
            continue;
        }
        board.putTileOnTick(*tile);
        tile->hideScore();
        // The next tile is exempt even if it was pressed, because it is the one the player must
        // touch to go on.
        if (tile->hasBeenPressed && tile != next) {
            tile->isHidden = true;
            tile->setVisible(false);
            continue;
        }
        tile->setVisible(true);
        tile->hasBeenPressed = false;
        tile->isPressed = false;
        tile->isDone = false;
        tile->touchID = -1;
        tile->highlightImage->setVisible(false);
        board.pendingTiles.push_back(tile);
        // nextTile falls back to the lowest id among the tiles to be pressed again.
        if (next && tile->uniqueId < next->uniqueId) {
            next = tile;
        }
        tile->initDisplayStatus();
    }
    screen_.fillRows();
    screen_.initAllDisplayingTiles(true);
}

bool Revival::touch(double x, double y, int touch) {
    // An open alert dialog keeps the touch, so a tap meant for it cannot restart the game.
    if (!isWaitingForRevivalTouch ||
        halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>()) {
        return false;
    }
    const auto next = screen_.nextTile;
    if (!next) {
        return false;
    }
    auto twin = next->brother.lock();
    const bool hit = screen_._checkCollisionWithTile(*next, next->getHeight(), x, y) ||
                     (twin && screen_._checkCollisionWithTile(*twin, twin->getHeight(), x, y));
    if (!hit) {
        return false;
    }
    // Past this point the touch has hit, on the next tile or its twin; a miss returned earlier and
    // leaves the wait and the listener in place.
    stopListening();
    isWaitingForRevivalTouch = false;
    screen_.hud().pauseButton->setAlpha(1.0);
    screen_._onTilePress(next, touch);
    screen_.setEnabled(true);
    return true;
}

} // namespace keyrush
