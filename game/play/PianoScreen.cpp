/*
 * Runs the game on four lanes: build() sets up the song, speed, guideline and first rows,
 * onEnter() hooks up the input, and a hit on the start tile turns on the frame task. From then on
 * step() moves the rows, adds new ones and checks the oldest element, and the end of a bonus stage
 * leads into a faster pass. Presses and releases come in apart from the loop and work on the same
 * board lists. The static names hold copies, so a change to the board's geometry has to be
 * followed by publishCurrentGame().
 */
#include "game/play/PianoScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/FrameEvent.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/config/UISounds.hpp"
#include "game/music/Song.hpp"
#include "game/play/BonusTile.hpp"
#include "game/play/GameListeners.hpp"
#include "game/play/QuietEnvironment.hpp"
#include "game/play/ScoreDisplay.hpp"
#include "game/play/StarHud.hpp"
#include "game/play/StartTile.hpp"
#include "game/play/Tile.hpp"
#include "game/play/TilePool.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "game/sound/Store.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

HALCYON_REGISTER_CLASS(keyrush::PianoScreen, "keyrush.display.screens::PianoScreen")

namespace keyrush {

namespace {

GameEnvironment* environmentOfGame() {
    auto* game = halcyon::Core::getInstance().game();
    return dynamic_cast<GameEnvironment*>(game);
}

// The rows of a game laid out on the viewport as it is now.
TileGeometry rowsOfViewport() {
    const auto& v = halcyon::ViewPort::getInstance();
    const double extra = v.getExtraHeight() + v.getOffsetHeight();
    // The area reaches past the board by the same amount at both ends: an extra of 100 makes it
    // run from -100 to SCREEN_BOTTOM + 100.
    return TileGeometry::forVisibleArea(extra + TileGeometry::SCREEN_BOTTOM, -extra);
}

constexpr double kBottom = TileGeometry::SCREEN_BOTTOM;

} // namespace

PianoScreen::PianoScreen()
    : PianoScreen(environmentOfGame()) {}

PianoScreen::PianoScreen(GameEnvironment& environment)
    : PianoScreen(&environment) {}

// Members are set in the order of their declaration, so ownEnvironment_ has to stay declared
// before env_, which may point at it.
PianoScreen::PianoScreen(GameEnvironment* environment)
    : ownEnvironment_(environment == nullptr ? std::make_unique<QuietEnvironment>() : nullptr)
    , env_(environment == nullptr ? ownEnvironment_.get() : environment)
    , board_(rowsOfViewport())
    , lanes_([this] { return env_->nextRandom(); })
    , bonus_(*this)
    , revival_(*this)
    , score_(*this)
    , autoPlayer_(*this) {
    // No shared_ptr owns the screen yet while build() runs, so whatever needs self() has to wait
    // for onEnter().
    build();
}

PianoScreen::~PianoScreen() = default;

std::weak_ptr<PianoScreen> PianoScreen::weakSelf() {
    return std::static_pointer_cast<PianoScreen>(shared_from_this());
}

void PianoScreen::publishCurrentGame() const {
    const auto& rows = board_.geometry;
    TILE_HEIGHT = rows.tileHeight;
    HALF_TILE_HEIGHT = rows.halfTileHeight;
    ALLOW_PARALLEL_TILES = allowParallelTiles_;
    USE_ELAPSED_SPEED = useElapsedSpeed_;
    Tile::HEIGHT_TOLERANCE = rows.heightTolerance;
    Tile::EXTRA_HEIGHT = rows.visibleTop;
}

void PianoScreen::build() {
    // No input through the children: the stage-wide listeners decide what a touch means.
    setMouseChildren(false);
    game_ = env_->chosenGame();
    song_ = game_ ? game_->song : nullptr;
    if (!song_ || !game_->tileSequence) {
        throw std::logic_error(
            "[PianoScreen] No song selected: select a song in the store before opening a game.");
    }
    platformId = halcyon::Core::getInstance().getPlatform();
    // This is 85 ms, five frames of 17, the longest gap step() counts.
    maxDifference = 5 * ONE_DIVIDED_BY_SIXTY;
    score_.reset();
    resetGuideline();
    const auto& instrument = game_->instrument;
    tileSpeed = board_.tileSpeedFor(*song_, instrument ? instrument->multiplier : 1.0,
                                    halcyon::Core::getInstance().fps);
    currentTempo = song_->tempo;
    for (int i = 0; i < env_->switches().AUTO_SPEED_UPS; ++i) {
        tileSpeed *= song_->speedUpMultiplier;
        currentTempo *= song_->speedUpMultiplier;
    }
    // Taken from the speed after the automatic speed-ups, and before the publish below copies it
    // to Tile.
    board_.geometry.heightTolerance = 3 * tileSpeed;
    allowParallelTiles_ = song_->allowParallelTiles;
    useElapsedSpeed_ = platformId == halcyon::Core::PLATFORM_ANDROID;
    publishCurrentGame();
    const auto card = GameHud::cardOf(song_->name, instrument);
    hud_.build(*this, board_.geometry, card);
    // The tiles.
    tileSequenceController = std::make_unique<TileSequenceController>(*game_->tileSequence);
    auto& pool = TilePool::getInstance();
    pool.warn = [env = env_](const std::string& line) {
        env->debugLine(line);
    };
    poolScreen_ = std::make_shared<TilePool::Screen>(TilePool::Screen{*this, *this});
    pool.init(poolScreen_, *tileSequenceController);
    nativeAudioCache = game_->notePlayer;
    startTile = std::make_shared<StartTile>(board_.geometry.tileHeight);
    addChild(startTile);
    moveBelowInterface(startTile);
    // The lane chooser is still fresh, so this gives lane 0, and the rows that follow have a last
    // lane to move away from.
    putTileOnLane(*startTile, getRandomLane());
    startTile->setY(kBottom - (startTile->data.startsAt - board_.bottomTick) * board_.geometry.tileHeight);
    // Goes in ahead of the song's rows, since onStartClick() tests the front element for the tap.
    board_.displayingTiles.push_back(startTile);
    fillRows();
    initAllDisplayingTiles();
    setShouldAutoPlay(false);
    setShouldDisplayScore(false);
    setShouldSpeedUp(false);
    board_.halfRowStepInPlace();
    songCompleted = false;
    GameHud::prepareSounds();
    bonus_.prepare(board_.geometry.tileHeight);
}

void PianoScreen::relayout() {
    const TileGeometry before = board_.geometry;
    TileGeometry next = rowsOfViewport();
    // Rows growing from 256 to 320 give 1.25, and a speed of 8 becomes 10, so the song moves by as
    // many rows per frame as before.
    const double ratio = static_cast<double>(next.tileHeight) / before.tileHeight;
    next.heightTolerance = before.heightTolerance * ratio;
    // The guideline goes where a game of this shape puts it, by whole half rows, and every
    // element keeps its distance to it in rows: the song keeps its time.
    const double rowsBefore = guidelineRows_;
    const double shift = defaultGuidelineRows() - rowsBefore;
    guidelineY_ = board_.relayout(next, shift, guidelineY_);
    guidelineRows_ = rowsBefore + shift;
    const auto moveY = [this](double y) {
        return board_.relaidY(y);
    };
    tileSpeed *= ratio;
    elapsedSpeed *= ratio;
    startTile->relayout(next.tileHeight);
    bonus_.relayout(next.tileHeight, moveY);
    hud_.relayout(*this, moveY);
    TilePool::getInstance().relayout(ratio);
    fillRows();
    initAllDisplayingTiles();
    publishCurrentGame();
}

double PianoScreen::defaultGuidelineRows() const {
    const double p = halcyon::ViewPort::getInstance().proportion();
    // A proportion of 1.5 gives one row; 1.6 and above give one and a half.
    return p < 1.4 ? 0.5 : (p < 1.6 ? 1.0 : 1.5);
}

void PianoScreen::resetGuideline() {
    const auto& rows = board_.geometry;
    guidelineRows_ = defaultGuidelineRows();
    if (guidelineRows_ == 0.5) {
        guidelineY_ = kBottom - rows.halfTileHeight;
    } else {
        guidelineY_ = kBottom - guidelineRows_ * rows.tileHeight;
    }
}

void PianoScreen::setShouldDisplayScore(bool on) {
    shouldDisplayScore_ = on;
    if (hud_.scoreDisplay) {
        hud_.scoreDisplay->setVisible(on);
    }
}

void PianoScreen::onEnter() {
    halcyon::Screen::onEnter();
    GameListeners::stopClips(*this);
    registerInput();
}

std::shared_ptr<PianoScreen> PianoScreen::self() {
    return std::static_pointer_cast<PianoScreen>(shared_from_this());
}

void PianoScreen::registerInput() {
    GameListeners::listen(self(), platformId == halcyon::Core::PLATFORM_DESKTOP);
}

void PianoScreen::removeStartListeners() {
    GameListeners::stopListeningForStart(self());
    // Both isWaitingForStart() and onStartClick() go by this flag, so a tap that still arrives
    // starts nothing.
    startListening_ = false;
}

void PianoScreen::setEnabled(bool on) {
    // Asking for the present state does nothing, so the frame task is not started or stopped
    // twice.
    if (on != isEnabled) {
        GameListeners::runFrames(self(), on);
        isEnabled = on;
    }
}

void PianoScreen::pauseGame() {
    halcyon::StageUIController::getInstance().addComponent(std::make_shared<halcyon::PauseDialog>());
    setEnabled(false);
    // Makes the first step after the pause use the plain speed. With elapsed speed on, the paused
    // time would otherwise count as a gap of up to 85 ms, five normal steps at once.
    lastTime = -1.0;
}

void PianoScreen::onStartClick(platform::Event& event) {
    const auto& tiles = board_.displayingTiles;
    if (!startListening_ || tiles.empty()) {
        return;
    }
    const auto& first = tiles.front();
    if (!_checkCollisionWithTile(*first, elementHeight(first), event.stageX, event.stageY)) {
        return;
    }
    startGame();
}

void PianoScreen::startGame() {
    startTile->highlight->setVisible(true);
    startTile->hasBeenPressed = true;
    removeStartListeners();
    setEnabled(true);
    hud_.pauseButton->setAlpha(1.0);
    env_->onGameStarted(tileSpeed, board_.geometry.tileHeight);
}

void PianoScreen::update(const halcyon::FrameEvent& event) {
    // A gap that is not positive counts as one frame at 60 per second, for the note timing in
    // onNoteDidPlay().
    lastFrameGapSeconds_ = event.dt > 0 ? event.dt : 1.0 / 60.0;
    step();
}

void PianoScreen::step() {
    // Elapsed speed.
    const double now = env_->nowMilliseconds();
    if (useElapsedSpeed_ && lastTime != -1.0) {
        // With a speed of 10, a gap of 34 ms moves the rows by 20; a gap of 200 ms is cut to 85
        // and moves them by 50.
        const double gap = std::min(now - lastTime, maxDifference);
        elapsedSpeed = tileSpeed * gap / ONE_DIVIDED_BY_SIXTY;
    } else {
        elapsedSpeed = tileSpeed;
    }
    lastTime = now;
    auto& tiles = board_.displayingTiles;
    // Move.
    if (!isBonusStage) {
        // Everything moves first, so a tile's update finds the other elements at this frame's
        // positions too.
        for (const auto& e : tiles) {
            e->setY(e->y() + elapsedSpeed);
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (auto tile = asTile(tiles[i])) {
                tile->update(elapsedSpeed);
                tile->checkNextTickToPlay();
            }
        }
    }
    // Next tile.
    if (!nextTile || nextTile->hasBeenPressed) {
        chooseNextTile();
    }
    // Rows.
    board_.dy += elapsedSpeed;
    // At most one half row is taken off per frame and the remainder is carried over: with a step
    // of 128, a dy of 132 leaves 4.
    if (board_.dy > board_.halfRowStep()) {
        fillRows();
        board_.dy -= board_.halfRowStep();
        board_.bottomTick += 0.5;
    }
    stepOldestElement();
    hud_.scrollCard(*this, elapsedSpeed);
    if (isBonusStage && bonus_.step(elapsedSpeed)) {
        speedUp();
    }
    if (shouldAutoPlay_) {
        autoPlayer_.step();
    }
}

void PianoScreen::chooseNextTile() {
    if (board_.displayingTiles.empty() || board_.pendingTiles.empty()) {
        nextTile.reset();
        return;
    }
    // _onTilePress() takes pressed tiles out of this list, so its front is the next one still to
    // be played.
    nextTile = board_.pendingTiles.front();
}

void PianoScreen::fillRows() {
    while (!isScreenFilled() && tileSequenceController->getNextTile() != nullptr) {
        renderNextTick();
    }
}

void PianoScreen::stepOldestElement() {
    switch (board_.stepOldestElement(shouldAutoPlay_)) {
    case GameBoard::Oldest::NoneLeft:
        onSongCompleted();
        break;
    case GameBoard::Oldest::Missed:
        onTileMissed();
        break;
    case GameBoard::Oldest::OnBoard:
        break;
    }
}

int PianoScreen::getLaneFromCoordX(double x) {
    // A border belongs to the lane on its left: 192 gives 0 and 193 gives 1. An x of 0 gives -1,
    // which the clamp lifts to 0.
    const int lane = static_cast<int>(std::ceil(x / LANE_WIDTH)) - 1;
    return std::clamp(lane, 0, 3);
}

void PianoScreen::initAllDisplayingTiles(bool onlyUnpressed) {
    for (const auto& e : board_.displayingTiles) {
        if (auto tile = asTile(e); tile && (!onlyUnpressed || !tile->hasBeenPressed)) {
            tile->initDisplayStatus();
        }
    }
}

// Begins the next pass. The board and the sequence index go back to their start before rows are
// filled, and the new speed has to be set before the tolerance is derived from it and published.
void PianoScreen::speedUp() {
    if (!(board_.bottomTick > 0)) {
        return;
    }
    resetGuideline();
    board_.restartPass();
    tileSequenceController->currentTile = 0;
    isBonusStage = false;
    hud_.slideCoinBox(false);
    tileSpeed *= song_->speedUpMultiplier;
    currentTempo *= song_->speedUpMultiplier;
    board_.geometry.heightTolerance = 2 * tileSpeed;
    publishCurrentGame();
    ++speedUps;
    songCompleted = false;
    isSpedUp = true;
    env_->onSpeedUp(speedUps, tileSpeed);
    playEffect(UISounds::FASTER);
    hud_.blinkFasterLabel();
    fillRows();
    initAllDisplayingTiles();
    board_.halfRowStepInPlace();
}

void PianoScreen::renderNextTick() {
    const TileData* data = tileSequenceController->getNextTile();
    // Starts are matched exactly, so they have to lie on half ticks. With the next start at 3, a
    // call at 2.5 leaves its half row empty and the call at 3 places the row.
    if (data != nullptr && data->startsAt == board_.renderedTicks) {
        const auto moveBelow = [this](const std::shared_ptr<platform::DisplayObject>& tile) {
            moveBelowInterface(tile);
        };
        board_.placeRow(*data, tileSequenceController->currentTile, allowParallelTiles_, lanes_,
                        instanceCount, moveBelow);
        tileSequenceController->advanceTile();
    }
    board_.renderedTicks += 0.5;
}

void PianoScreen::onNoteDidPlay(const Note& note, double rowY, double rowTick) {
    std::optional<double> due;
    if (elapsedSpeed > 0) {
        // The share of the last step by which the row has passed the guideline: 6 units past it at
        // a speed of 12 give 0.5, so the note was due half a frame ago, about 8.3 ms at 60 frames
        // per second. A speed of zero leaves the time unset.
        const double overshoot = std::clamp((rowY - guidelineY_) / elapsedSpeed, 0.0, 1.0);
        due = env_->dueTimeBefore(overshoot * lastFrameGapSeconds_);
    }
    if (nativeAudioCache) {
        nativeAudioCache->playNote(note, due);
    }
    env_->onNotePlayed(note, due, rowTick, nativeAudioCache.get());
}

void PianoScreen::playEffect(const char* path) const {
    halcyon::Core::getInstance().soundEffects().play(path);
}

void PianoScreen::_onTilePress(const std::shared_ptr<Tile>& tile, int touch, bool byTolerance) {
    if (!tile || tile->hasBeenPressed) {
        return;
    }
    tile->press(touch);
    env_->onTilePressed(tile->lane, tile->uniqueId, tile->y());
    // A short tile is paid and done at once; a long one is paid when it is let go or held to its
    // end.
    if (!tile->isLong()) {
        tile->isDone = true;
        if (!byTolerance) {
            onScoreGot(1);
        }
    }
    const int half = tileSequenceController->getSequenceHalf();
    auto& store = Store::getInstance();
    // A half-way star needs an even count below 4, so the same tile pressed again in one pass
    // earns none. With a star from each bonus stage too, the count goes 1, 2, 3, 4; the third half
    // then adds nothing and the third stage gives the fifth.
    if (tile->dataID == half && hud_.starHud->value() < MAX_STARS && store.gameStars < 4 &&
        store.gameStars % 2 == 0) {
        earnStar();
    }
    if (tile->dataID == half) {
        revival_.canRevive = true;
    }
    std::erase(board_.pendingTiles, tile);
}

void PianoScreen::_onTileRelease(int touch, bool byTolerance) {
    for (const auto& e : board_.displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed && tile->touchID == touch) {
            tile->release();
            // A short tile is done since its press, so letting go does not pay it twice.
            if (!tile->isDone && !byTolerance) {
                onScoreGot(static_cast<int>(tile->getScore()));
            }
            return;
        }
    }
}

void PianoScreen::onSongCompleted() {
    if (!shouldSpeedUp_) {
        if (auto* game = halcyon::Core::getInstance().game()) {
            game->onBackButton();
        }
        return;
    }
    // The board can report that no element is left on many frames of the bonus stage; the flag
    // keeps the star and the applause to one.
    if (songCompleted) {
        return;
    }
    songCompleted = true;
    initBonusStage();
}

void PianoScreen::initBonusStage() {
    playEffect(UISounds::APPLAUSE);
    earnStar();
    revival_.canRevive = true;
    isBonusStage = true;
    bonus_.setOut();
    hud_.slideCoinBox(true);
}

void PianoScreen::_onBonusTilePress(const std::shared_ptr<BonusTile>& tile) {
    if (bonus_.press(tile)) {
        // A bonus tile pays 1 coin in the first stage and 2 after one speed-up.
        score_.addCoins(speedUps + 1);
        playEffect(UISounds::BONUS);
    }
}

void PianoScreen::releaseHeldTiles() {
    // The loop stops here: a tile still held would otherwise be let go (or fill on) after a revival
    // hid it, so it is let go now with the points a let-go gives at this moment.
    for (const auto& e : board_.displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed) {
            _onTileRelease(tile->touchID);
        }
    }
}

// The order counts: the loop stops, held tiles are paid while their touches are still known,
// onFailure() may then drop the touch state, and the revival comes last.
void PianoScreen::onWrongTile(const std::shared_ptr<Tile>& tile, int lane) {
    setEnabled(false);
    releaseHeldTiles();
    onFailure();
    env_->onFailure("wrongTile");
    revival_.wrongTile(tile, lane);
}

void PianoScreen::onTileMissed() {
    setEnabled(false);
    releaseHeldTiles();
    onFailure();
    env_->onFailure("missedTile");
    revival_.tileMissed();
}

void PianoScreen::onRevivalTouch(platform::Event& event) {
    // Any event other than a touch begin counts as touch 0; _onTileRelease() finds the pressed
    // tile by this number, so the release has to carry the same one.
    revivalTouch(event.stageX, event.stageY,
                 event.type() == platform::Event::TOUCH_BEGIN ? event.touchPointID : 0);
}

void PianoScreen::onGameLost() {
    setEnabled(false);
    env_->onGameLost();
}

bool PianoScreen::_checkCollisionWithBonusTile(const BonusTile& tile, double x, double y) const {
    return board_.hitsTile(tile, board_.geometry.tileHeight, x, y, true);
}

void PianoScreen::onLongTileComplete(Tile& tile) {
    onScoreGot(static_cast<int>(tile.getScore()));
}

bool PianoScreen::_checkCollisionWithUIObject(const platform::DisplayObject& object, double x,
                                              double y) const {
    const auto b = object.boundsIn(this);
    // Takes the object's position as its centre and widens the area by a quarter: a width of 160
    // reaches 100 to each side instead of 80.
    return std::abs(x - object.x()) < b.width / 1.6 && std::abs(y - object.y()) < b.height / 1.6;
}

} // namespace keyrush
