/*
 * Runs one game of falling tiles, from the song chosen in the Store to a loss or a faster lap.
 * Entering the screen registers stage-wide input; a hit on the start tile enables update(), and
 * step() then moves the tiles, adds rows at the top and retires the oldest element. Presses score
 * through the Store and are reported to env_, a miss or wrong tile stops the loop and goes to
 * revival_, and the end of the sequence leads to bonus_ and then speedUp(). board_ holds the state
 * they share: geometry, tick counters, and the displayed and still unpressed tiles in order. The
 * Store must hold a song and its tile sequence before construction.
 */
#include "game/display/screens/PianoScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/AudioPool.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/controllers/NativeAudioCache.hpp"
#include "game/display/screens/play/QuietEnvironment.hpp"
#include "game/display/tiles/Tile.hpp"
#include "game/display/tiles/TilePool.hpp"
#include "game/display/tiles/special/BonusTile.hpp"
#include "game/display/tiles/special/StartTile.hpp"
#include "game/display/ui/CoinBox.hpp"
#include "game/display/ui/ScoreDisplay.hpp"
#include "game/display/ui/StarHud.hpp"
#include "game/models/AppData.hpp"
#include "game/models/PersistentData.hpp"
#include "game/models/Store.hpp"
#include "game/models/appdata/UISounds.hpp"
#include "game/models/music/metadata/TileSequence.hpp"
#include "game/models/music/primitives/Song.hpp"

#include "platform/display/Stage.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

HALCYON_REGISTER_CLASS(keyrush::PianoScreen, "keyrush.display.screens::PianoScreen")

namespace keyrush {

namespace {

// Gives null both when no game is running and when the running game is not a GameEnvironment; the
// default constructor then falls back to a QuietEnvironment.
GameEnvironment* environmentOfGame() {
    auto* game = halcyon::Core::getInstance().game();
    return dynamic_cast<GameEnvironment*>(game);
}

// The rows of a game laid out on the viewport as it is now.
TileGeometry rowsOfViewport() {
    // Extra room is counted upwards only: with extra at 100 the top lies at -100 and the distance
    // down to SCREEN_BOTTOM grows by 100, while the bottom stays where it was.
    const auto& v = halcyon::ViewPort::getInstance();
    const double extra = v.getExtraHeight() + v.getOffsetHeight();
    return TileGeometry::forVisibleArea(extra + TileGeometry::SCREEN_BOTTOM, -extra);
}

constexpr double kBottom = TileGeometry::SCREEN_BOTTOM;

using A = halcyon::Animations;

} // namespace

PianoScreen::PianoScreen()
    : env_(environmentOfGame())
    , board_(rowsOfViewport())
    , lanes_([this] { return env_->nextRandom(); })
    , bonus_(*this)
    , revival_(*this) {
    // This must precede build(), which draws lanes and reads switches through env_. The lambda
    // given to lanes_ looks env_ up at each call, so it uses the replacement even though it was
    // made while env_ was null.
    if (env_ == nullptr) {
        ownEnvironment_ = std::make_unique<QuietEnvironment>();
        env_ = ownEnvironment_.get();
    }
    build();
}

// The environment is borrowed, not owned: it must outlive the screen.
PianoScreen::PianoScreen(GameEnvironment& environment)
    : env_(&environment)
    , board_(rowsOfViewport())
    , lanes_([this] { return env_->nextRandom(); })
    , bonus_(*this)
    , revival_(*this) {
    build();
}

// Defined here because QuietEnvironment is a complete type here, which the unique_ptr needs in
// order to delete it.
PianoScreen::~PianoScreen() = default;

// Needs a shared_ptr that already owns the screen; shared_from_this() throws during construction,
// so build() must not reach this.
std::weak_ptr<PianoScreen> PianoScreen::weakSelf() {
    return std::static_pointer_cast<PianoScreen>(shared_from_this());
}

// Copies the row sizes and flags to where tile code reads them without a screen at hand. The
// values on Tile are class-wide, so the last screen to publish wins, and any change to the
// geometry or its tolerance needs another call, as relayout() and speedUp() make.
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
    auto& store = Store::getInstance();
    song_ = store.selectedSong;
    sequence_ = store.tileSequence;
    // Checked before the Store's score, coins and stars are cleared, so a failed opening leaves
    // the last game's values in place.
    if (!song_ || !sequence_) {
        throw std::logic_error(
            "[PianoScreen] No song selected: select a song in the store before opening a game.");
    }
    platformId = halcyon::Core::getInstance().getPlatform();
    // Caps the gap step() accepts when it moves by elapsed time: after a long stall the tiles jump
    // by at most five times tileSpeed instead of by the whole stall.
    maxDifference = 5 * ONE_DIVIDED_BY_SIXTY;
    store.gameScore = 0;
    store.gameCoins = 0;
    store.gameStars = 0;
    resetGuideline();
    // The tile speed.
    const double t = song_->getMillisecondsPerTickFast();
    double multiplier = 1.0;
    std::optional<Instrument> instrument;
    // The instrument loaded in the audio cache comes first, and the player's stored choice is
    // asked only if PersistentData already exists. With neither, the multiplier stays 1.
    if (store.nativeAudioCache && store.nativeAudioCache->instrument) {
        instrument = store.nativeAudioCache->instrument;
    } else if (PersistentData::hasInstance()) {
        instrument =
            AppData::getInstance().findInstrumentById(PersistentData::getInstance().selectedInstrumentId());
    }
    if (instrument) {
        multiplier = instrument->multiplier;
    }
    // Keeps the distance per second equal at other frame rates: at 30 frames per second the factor
    // is 2, so each frame moves twice as far.
    const double fpsFactor = 60.0 / halcyon::Core::getInstance().fps;
    // Scaled by the row height in use, the whole-unit quarter of the screen, rather than by the
    // screen's proportion: a row of 341 units on a screen whose quarter is 341.33 must take the
    // song's tick all the same, or the notes drift early through the song.
    const double rowScale = board_.geometry.tileHeight / (2.0 * ORIGINAL_HALF_TILE_HEIGHT);
    // Distance per frame. With t = 200, a row scale of 1, 60 frames per second and a multiplier of
    // 1 it is 10 units; halving t doubles it to 20.
    tileSpeed = 2000.0 / t * rowScale * fpsFactor * multiplier;
    currentTempo = song_->tempo;
    // Starts the game as fast as after this many laps, but leaves speedUps alone, so a bonus tile
    // in the first bonus stage still pays one coin.
    for (int i = 0; i < env_->switches().AUTO_SPEED_UPS; ++i) {
        tileSpeed *= song_->speedUpMultiplier;
        currentTempo *= song_->speedUpMultiplier;
    }
    // Three frames of travel, so a speed of 10 gives 30 units. speedUp() allows only two frames.
    board_.geometry.heightTolerance = 3 * tileSpeed;
    allowParallelTiles_ = song_->allowParallelTiles;
    // Only Android moves tiles by measured time; elsewhere each frame moves them by exactly
    // tileSpeed.
    useElapsedSpeed_ = platformId == halcyon::Core::PLATFORM_ANDROID;
    publishCurrentGame();
    // The display.
    GameHud::SongCard card;
    card.song = song_->name;
    if (auto cache = store.nativeAudioCache; cache && cache->instrument) {
        card.instrument = cache->instrument->name;
        if (PersistentData::hasInstance()) {
            // A song never played with this instrument has no status, and the card then keeps its
            // default score and stars.
            if (const auto status =
                    PersistentData::getInstance().getSongStatus(song_->name, cache->instrument->id)) {
                card.bestScore = status->bestScore();
                card.stars = status->stars();
            }
        }
    }
    // Works byte by byte. The unsigned char parameter matters, because toupper has undefined
    // behaviour for negative values, which a plain char may hold outside ASCII.
    for (auto* s : {&card.song, &card.instrument}) {
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::toupper(c); });
    }
    hud_.build(*this, board_.geometry, card);
    // The tiles.
    tileSequenceController = std::make_unique<TileSequenceController>(*sequence_);
    auto& pool = TilePool::getInstance();
    pool.warn = [env = env_](const std::string& line) {
        env->debugLine(line);
    };
    poolScreen_ = std::make_shared<TilePool::Screen>(TilePool::Screen{*this, *this});
    pool.init(poolScreen_, *tileSequenceController);
    nativeAudioCache = store.nativeAudioCache;
    startTile = std::make_shared<StartTile>(board_.geometry.tileHeight);
    addChild(startTile);
    moveBelowInterface(startTile);
    putTileOnLane(*startTile, getRandomLane());
    // Each tick is one row above the bottom: a tile starting one tick after bottomTick has its
    // lower edge one tileHeight above kBottom.
    startTile->setY(kBottom - (startTile->data.startsAt - board_.bottomTick) * board_.geometry.tileHeight);
    // Goes in before fillRows() adds the song's tiles: onStartClick() takes the front element as
    // the start tile, and stepOldestElement() retires elements in this order.
    board_.displayingTiles.push_back(startTile);
    fillRows();
    initAllDisplayingTiles();
    setShouldAutoPlay(false);
    setShouldDisplayScore(false);
    setShouldSpeedUp(false);
    // Tick and distance are advanced as a pair, half a tick with half a row, as step() does when
    // the tiles really move. Change one only with the other; speedUp() ends the same way.
    board_.bottomTick += 0.5;
    board_.dyAtPlacement += board_.halfRowStep(); // a half-row step without movement
    songCompleted = false;
    // Only with an output to prepare them on (a run without sound has none).
    if (auto& effects = halcyon::AudioPool::getInstance(); effects.output()) {
        for (const char* effect : {UISounds::APPLAUSE, UISounds::NEW_STAR, UISounds::FASTER,
                                   UISounds::BRIGHT_REVEAL, UISounds::LOSE}) {
            effects.cacheEffect(effect);
        }
        effects.cacheEffect(UISounds::BONUS, 4);
    }
    bonus_.prepare(board_.geometry.tileHeight);
}

// Refits a running game to a new viewport without changing its timing. Every length is scaled by
// the ratio of the row heights, so a tile needs as many frames per row as before.
void PianoScreen::relayout() {
    const TileGeometry before = board_.geometry;
    TileGeometry next = rowsOfViewport();
    const double ratio = static_cast<double>(next.tileHeight) / before.tileHeight;
    // The tolerance comes from the tile speed, not from the viewport, so it is carried over and
    // scaled instead of taken from the fresh geometry.
    next.heightTolerance = before.heightTolerance * ratio;
    // The guideline goes where a game of this shape puts it, by whole half rows, and every
    // element keeps its distance to it in rows: the song keeps its time.
    const double rowsBefore = guidelineRows_;
    // A guideline at 0.5 rows that belongs at 1.5 on the new shape gives a shift of 1 row, applied
    // to the whole board.
    const double shift = defaultGuidelineRows() - rowsBefore;
    guidelineY_ = board_.relayout(next, shift, guidelineY_);
    guidelineRows_ = rowsBefore + shift;
    // Valid only after board_.relayout() above, since it asks the board for positions in the new
    // layout; the bonus tiles and the HUD are moved with the same mapping.
    const auto moveY = [this](double y) {
        return board_.relaidY(y);
    };
    // If rows grow from 300 to 360 units the ratio is 1.2, and a speed of 10 becomes 12: still 30
    // frames per row.
    tileSpeed *= ratio;
    elapsedSpeed *= ratio;
    startTile->relayout(next.tileHeight);
    bonus_.relayout(next.tileHeight, moveY);
    hud_.relayout(*this, moveY);
    TilePool::getInstance().relayout(ratio);
    // The new shape may show more rows than before, so the gap is filled at once rather than at
    // the next half-row step.
    fillRows();
    initAllDisplayingTiles();
    publishCurrentGame();
}

void PianoScreen::moveBelowInterface(const std::shared_ptr<platform::DisplayObject>& object) {
    hud_.moveBelowInterface(*this, object);
}

// Taller screens get a higher guideline: a proportion of 1.33 gives half a row, 1.5 one row and
// 1.78 one and a half. The limits belong to the upper case, so exactly 1.4 gives one row.
double PianoScreen::defaultGuidelineRows() const {
    const double p = halcyon::ViewPort::getInstance().proportion();
    return p < 1.4 ? 0.5 : (p < 1.6 ? 1.0 : 1.5);
}

void PianoScreen::resetGuideline() {
    const auto& rows = board_.geometry;
    guidelineRows_ = defaultGuidelineRows();
    // The exact comparison holds because 0.5 comes straight from a literal. This case takes the
    // geometry's own half height instead of computing half of tileHeight.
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
    // Nothing designer-drawn animates on its own during a game.
    std::function<void(platform::DisplayObject&)> stopClips = [&](platform::DisplayObject& o) {
        // Stopping a clip does not end the descent: a clip that is also a container still has its
        // children searched.
        if (auto* clip = dynamic_cast<platform::Clip*>(&o)) {
            clip->stop();
        }
        if (auto* c = o.asContainer()) {
            for (const auto& child : c->children()) {
                stopClips(*child);
            }
        }
    };
    stopClips(*this);
    registerInput();
}

void PianoScreen::registerInput() {
    auto& events = halcyon::EventManager::getInstance();
    // Clears whatever was listening before, so that entering the screen again does not register
    // the handlers twice. This happens even when there is no stage to listen on.
    events.removeAllEventListeners();
    const auto& stage = halcyon::Core::getInstance().stage();
    if (!stage) {
        return;
    }
    auto self = std::static_pointer_cast<PianoScreen>(shared_from_this());
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(self));
    events.addEventListener(stage, platform::Event::TOUCH_BEGIN,
                            halcyon::EventCallback::bind(self, &PianoScreen::onStartClick), owner);
    events.addEventListener(stage, platform::Event::TOUCH_BEGIN,
                            halcyon::EventCallback::bind(self, &PianoScreen::onTouchBegin), owner);
    events.addEventListener(stage, platform::Event::TOUCH_END,
                            halcyon::EventCallback::bind(self, &PianoScreen::onTouchEnd), owner);
    // The mouse is added beside touch and shares its handlers. A touch starts the game when it
    // begins, a mouse only with its click.
    if (platformId == halcyon::Core::PLATFORM_DESKTOP) {
        events.addEventListener(stage, platform::Event::MOUSE_DOWN,
                                halcyon::EventCallback::bind(self, &PianoScreen::onTouchBegin), owner);
        events.addEventListener(stage, platform::Event::MOUSE_UP,
                                halcyon::EventCallback::bind(self, &PianoScreen::onTouchEnd), owner);
        events.addEventListener(stage, platform::Event::CLICK,
                                halcyon::EventCallback::bind(self, &PianoScreen::onStartClick), owner);
    }
}

void PianoScreen::removeStartListeners() {
    auto& events = halcyon::EventManager::getInstance();
    const auto& stage = halcyon::Core::getInstance().stage();
    auto self = std::static_pointer_cast<PianoScreen>(shared_from_this());
    if (stage) {
        // The callbacks are bound again from the same object and method as in registerInput(); a
        // change to either binding must be made in both places.
        events.removeEventListener(stage, platform::Event::TOUCH_BEGIN,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
        events.removeEventListener(stage, platform::Event::CLICK,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
    }
    // Also makes onStartClick() ignore any event that still reaches it, including when there was
    // no stage to remove listeners from.
    startListening_ = false;
}

void PianoScreen::setEnabled(bool on) {
    // Keeps the update task registered at most once; a second registration could move the tiles
    // twice per frame.
    if (on == isEnabled) {
        return;
    }
    auto self = std::static_pointer_cast<PianoScreen>(shared_from_this());
    auto task = halcyon::TaskFunc::bind(self, &PianoScreen::update);
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(self));
    if (on) {
        halcyon::Updater::getInstance().addTask(task, owner);
    } else {
        halcyon::Updater::getInstance().removeTask(task, owner);
    }
    isEnabled = on;
}

void PianoScreen::pauseGame() {
    halcyon::StageUIController::getInstance().addComponent(std::make_shared<halcyon::PauseDialog>());
    setEnabled(false);
    // Marks that there is no previous frame, so the first step after the pause moves by tileSpeed
    // instead of counting the pause as a long frame.
    lastTime = -1.0;
}

void PianoScreen::onStartClick(platform::Event& event) {
    const auto& tiles = board_.displayingTiles;
    if (!startListening_ || tiles.empty()) {
        return;
    }
    // Until the game starts nothing moves or retires, so the front element is still the start
    // tile. A touch elsewhere does nothing.
    const auto& first = tiles.front();
    if (!_checkCollisionWithTile(*first, elementHeight(first), event.stageX, event.stageY)) {
        return;
    }
    startGame();
}

void PianoScreen::startGame() {
    startTile->highlight->setVisible(true);
    startTile->hasBeenPressed = true;
    // Done before the loop is enabled, so a further touch cannot start the same game again.
    removeStartListeners();
    setEnabled(true);
    hud_.pauseButton->setAlpha(1.0);
    env_->onGameStarted(tileSpeed, board_.geometry.tileHeight);
}

void PianoScreen::update(const halcyon::FrameEvent& event) {
    // Kept for onNoteDidPlay(), which turns a fraction of a frame into seconds; a frame without a
    // positive length counts as a sixtieth of a second.
    lastFrameGapSeconds_ = event.dt > 0 ? event.dt : 1.0 / 60.0;
    step();
}

void PianoScreen::step() {
    // Elapsed speed.
    const double now = env_->nowMilliseconds();
    // A gap of twice ONE_DIVIDED_BY_SIXTY turns a speed of 10 into 20, while a gap of ten times is
    // cut to five and gives 50. A lastTime of -1 means nothing to measure from yet.
    if (useElapsedSpeed_ && lastTime != -1.0) {
        const double gap = std::min(now - lastTime, maxDifference);
        elapsedSpeed = tileSpeed * gap / ONE_DIVIDED_BY_SIXTY;
    } else {
        elapsedSpeed = tileSpeed;
    }
    lastTime = now;
    auto& tiles = board_.displayingTiles;
    // Move.
    if (!isBonusStage) {
        // Every element is moved before any tile updates or sounds its notes, so each of them sees
        // the others where they stand in this frame.
        for (const auto& e : tiles) {
            e->setY(e->y() + elapsedSpeed);
        }
        // The loop goes by index and reads the size anew, so a list that changes during these
        // calls leaves no stale iterator behind.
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
    // The remainder is kept, so rows do not drift: with a half row of 150, a dy of 145 and a move
    // of 10, dy becomes 155, a row is filled and 5 is left for the next frame.
    if (board_.dy > board_.halfRowStep()) {
        fillRows();
        board_.dy -= board_.halfRowStep();
        board_.bottomTick += 0.5;
    }
    // Comes after the rows are filled, because an empty list is taken as the end of the song.
    stepOldestElement();
    hud_.scrollCard(*this, elapsedSpeed);
    // The bonus tiles move inside this call; true ends the stage and starts the next, faster lap.
    if (isBonusStage && bonus_.step(elapsedSpeed)) {
        speedUp();
    }
    if (shouldAutoPlay_) {
        stepAutoPlay();
    }
}

void PianoScreen::chooseNextTile() {
    if (board_.displayingTiles.empty() || board_.pendingTiles.empty()) {
        nextTile.reset();
        return;
    }
    // Pressed tiles leave pendingTiles in _onTilePress(), so the front is the earliest tile still
    // to be played.
    nextTile = board_.pendingTiles.front();
}

void PianoScreen::fillRows() {
    // A pass may add no tile, since each one advances only half a tick: with the next tile at 3
    // and renderedTicks at 2, two passes stay empty and the third adds it.
    while (!isScreenFilled() && tileSequenceController->getNextTile() != nullptr) {
        renderNextTick();
    }
}

void PianoScreen::stepOldestElement() {
    auto& tiles = board_.displayingTiles;
    // The list runs empty only once the sequence has no more tiles to add. This repeats each frame
    // during the bonus stage, where onSongCompleted() ignores it.
    if (tiles.empty()) {
        onSongCompleted();
        return;
    }
    const auto e = tiles.front();
    const double h = elementHeight(e);
    auto tile = asTile(e);
    // A tile is missed once its lower edge is more than one row below the bottom. One pressed half
    // of a pair is not enough: the unpressed twin counts as a miss too. The early return leaves
    // the tile in the list for a revival.
    if (tile && tile->y() > kBottom + board_.geometry.tileHeight && !shouldAutoPlay_) {
        auto twin = tile->brother.lock();
        if (!tile->hasBeenPressed || (twin && !twin->hasBeenPressed)) {
            onTileMissed();
            return;
        }
    }
    // Waits for the element's full height, so a long tile stays until its upper edge has left the
    // screen. At most one element is retired per frame.
    if (e->y() > kBottom + h) {
        if (tile) {
            TilePool::getInstance().lendTile(tile);
        } else {
            e->setVisible(false);
        }
        tiles.erase(tiles.begin());
    }
}

int PianoScreen::getLaneFromCoordX(double x) {
    // A border belongs to the lane on its left: with lanes 160 wide, x = 160 gives lane 0 and 161
    // gives lane 1. The clamp catches x = 0, which would give -1, and points beyond the outer
    // lanes.
    const int lane = static_cast<int>(std::ceil(x / LANE_WIDTH)) - 1;
    return std::clamp(lane, 0, 3);
}

void PianoScreen::putTileOnLane(platform::DisplayObject& tile, int lane) {
    if (lane < 0 || lane > 3) {
        throw std::out_of_range("[PianoScreen] Invalid lane!");
    }
    // The lane is stored as well as shown, because renderNextTick() reads the last element's lane
    // when it places a pair.
    if (auto* t = dynamic_cast<Tile*>(&tile)) {
        t->lane = lane;
    } else if (auto* s = dynamic_cast<SpecialTile*>(&tile)) {
        s->lane = lane;
    }
    // x is the tile's centre, as the hit tests expect.
    tile.setX(TileGeometry::TILE_WIDTH / 2.0 + lane * LANE_WIDTH);
}

void PianoScreen::initAllDisplayingTiles(bool onlyUnpressed) {
    for (const auto& e : board_.displayingTiles) {
        if (auto tile = asTile(e); tile && (!onlyUnpressed || !tile->hasBeenPressed)) {
            tile->initDisplayStatus();
        }
    }
}

void PianoScreen::renderNextTick() {
    const TileData* data = tileSequenceController->getNextTile();
    auto& tiles = board_.displayingTiles;
    // The exact comparison works because renderedTicks moves in steps of 0.5, which doubles hold
    // exactly; it relies on tiles starting on half ticks.
    if (data != nullptr && data->startsAt == board_.renderedTicks) {
        auto& pool = TilePool::getInstance();
        auto tile = pool.borrowTile(data->lengthInTicks);
        const bool isDouble =
            allowParallelTiles_ && data->lengthInTicks == 1.0 && !data->getNotesAt(0.5).empty();
        tile->populateWithData(*data, instanceCount++);
        tile->dataID = tileSequenceController->currentTile;
        moveBelowInterface(tile);
        if (isDouble) {
            int lastLane = -1;
            if (!tiles.empty()) {
                const auto& lastElement = tiles.back();
                if (auto t = asTile(lastElement)) {
                    lastLane = t->lane;
                } else if (auto s = std::dynamic_pointer_cast<SpecialTile>(lastElement)) {
                    lastLane = s->lane;
                }
            }
            putTileOnLane(*tile, getDoubleTileLane(lastLane));
        } else {
            putTileOnLane(*tile, getRandomLane());
        }
        putTileOnTick(*tile);
        if (data->lengthInTicks >= 3.0) {
            lanes_.forgetHalves();
        }
        tiles.push_back(tile);
        board_.pendingTiles.push_back(tile);
        if (isDouble) {
            auto twin = pool.borrowTile(data->lengthInTicks);
            twin->populateWithData(*data, instanceCount++);
            twin->dataID = tile->dataID;
            moveBelowInterface(twin);
            // Two lanes apart and wrapped, so a pair is never adjacent: lane 0 pairs with 2, and
            // lane 3 with 1.
            putTileOnLane(*twin, (tile->lane + 2) % 4);
            putTileOnTick(*twin);
            lanes_.lastDraftedBrotherLane = twin->lane;
            // The link goes both ways, so whichever tile of the pair is checked for a miss finds
            // the other.
            twin->brother = tile;
            tile->brother = twin;
            tiles.push_back(twin);
            board_.pendingTiles.push_back(twin);
        }
        // Once per sequence entry, even when the entry became two tiles.
        tileSequenceController->advanceTile();
    }
    board_.renderedTicks += 0.5;
}

void PianoScreen::speedUp() {
    // Ignores a repeated call: bottomTick restarts at -7 below, so nothing can speed up again
    // until the new lap has passed tick 0.
    if (!(board_.bottomTick > 0)) {
        return;
    }
    resetGuideline();
    // By the reckoning used for the start tile, tick 0 now lies seven rows above the bottom, an
    // empty lead-in to the lap.
    board_.bottomTick = -7;
    // Rewound together with currentTile, since renderNextTick() adds a tile only when its start
    // equals renderedTicks.
    board_.renderedTicks = 0;
    tileSequenceController->currentTile = 0;
    isBonusStage = false;
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(hud_.coinBox), 0.2, {{A::x(), -110.0}});
    board_.dy = 0;
    board_.dyAtPlacement = board_.dy;
    // With a multiplier of 1.2 a speed of 10 becomes 12, then 14.4 after the next lap. The
    // tolerance is derived from the new speed, so it must follow.
    tileSpeed *= song_->speedUpMultiplier;
    currentTempo *= song_->speedUpMultiplier;
    board_.geometry.heightTolerance = 2 * tileSpeed;
    publishCurrentGame();
    ++speedUps;
    songCompleted = false;
    isSpedUp = true;
    env_->onSpeedUp(speedUps, tileSpeed);
    playEffect(UISounds::FASTER);
    hud_.fasterLabel->setVisible(true);
    auto seq = A::engine().sequence(std::static_pointer_cast<platform::DisplayObject>(hud_.fasterLabel));
    std::weak_ptr<platform::Container> label = hud_.fasterLabel;
    // Seven toggles, an odd number, turn the visible label hidden at the end, after about half a
    // second of blinking.
    for (int i = 0; i < 7; ++i) {
        seq.wait(0.075).call([label] {
            if (auto l = label.lock()) {
                l->setVisible(!l->visible());
            }
        });
    }
    seq.start();
    fillRows();
    initAllDisplayingTiles();
    board_.bottomTick += 0.5;
    board_.dyAtPlacement += board_.halfRowStep(); // a half-row step without movement
}

void PianoScreen::stepAutoPlay() {
    if (!isBonusStage) {
        // Pressed a frame ahead, as a player's finger lands just before the row arrives: the
        // crossing in the next frame then sounds the first note on the song's grid.
        const double reach = guidelineY_ - elapsedSpeed;
        if (nextTile && nextTile->y() >= reach) {
            _onTilePress(nextTile, 0);
            chooseNextTile();
            ++autoPlayedTiles_;
            // The other tile of a pair is due at the same moment.
            if (nextTile && nextTile->y() >= reach && !nextTile->hasBeenPressed) {
                _onTilePress(nextTile, 0);
                chooseNextTile();
                ++autoPlayedTiles_;
            }
            // A development run may end the game here, to reach the results.
            const int limit = env_->switches().AUTO_PLAY_TILES_BEFORE_END;
            // The count may jump past the limit, as a pair adds two: with a limit of 5 it can go
            // from 4 to 6, which an equality test would miss.
            if (limit > 0 && autoPlayedTiles_ >= limit) {
                onGameLost();
            }
        }
        return;
    }
    for (std::size_t i = 0; i < bonus_.bonusTiles.size(); ++i) {
        const auto& bonus = bonus_.bonusTiles[i];
        if (bonus->y() > kBottom - board_.geometry.tileHeight && !bonus->hasBeenPressed) {
            _onBonusTilePress(bonus);
        }
    }
}

void PianoScreen::onNoteDidPlay(const Note& note, double rowY, double rowTick) {
    std::optional<double> due;
    if (elapsedSpeed > 0) {
        // The note was due when its row crossed the guideline, somewhere inside this frame. A row
        // 4 units past it at 10 units per frame is 0.4 of a frame late, about 6.7 ms at 60 frames
        // per second. Without movement there is no such moment and due stays empty.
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

// Scoring ---------------------------------------------------------------------------------

void PianoScreen::_onTilePress(const std::shared_ptr<Tile>& tile, int touch, bool byTolerance) {
    if (!tile || tile->hasBeenPressed) {
        return;
    }
    tile->press(touch);
    env_->onTilePressed(tile->lane, tile->uniqueId, tile->y());
    // A short tile is finished by the press and gives its point now, unless the press came by
    // tolerance. A long tile scores on release or completion.
    if (!tile->isLong()) {
        tile->isDone = true;
        if (!byTolerance) {
            onScoreGot(1);
        }
    }
    const int half = tileSequenceController->getSequenceHalf();
    auto& store = Store::getInstance();
    // The halfway star is given only at an even count, because the bonus stage gives the next one:
    // 0 to 1 halfway, 2 at the end, 3 halfway, 4 at the end. This also stops the twin of a pair at
    // the halfway tile from earning a second star.
    if (tile->dataID == half && hud_.starHud->value() < MAX_STARS && store.gameStars < 4 &&
        store.gameStars % 2 == 0) {
        earnStar();
    }
    if (tile->dataID == half) {
        revival_.canRevive = true;
    }
    // Removed by value, not from the front, since tiles may be pressed out of order.
    std::erase(board_.pendingTiles, tile);
}

void PianoScreen::_onTileRelease(int touch, bool byTolerance) {
    for (const auto& e : board_.displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed && tile->touchID == touch) {
            tile->release();
            // A tile already done has had its points, so letting go adds none. The score is cut to
            // whole points: 3.9 gives 3.
            if (!tile->isDone && !byTolerance) {
                onScoreGot(static_cast<int>(tile->getScore()));
            }
            return;
        }
    }
}

void PianoScreen::onLongTileComplete(Tile& tile) {
    onScoreGot(static_cast<int>(tile.getScore()));
}

void PianoScreen::onScoreGot(int points) {
    auto& store = Store::getInstance();
    store.gameScore += points;
    hud_.scoreDisplay->setScore(store.gameScore);
    env_->onGameValuesChanged();
}

void PianoScreen::earnStar() {
    auto& store = Store::getInstance();
    // At the cap the count stays, but the star display is still shown.
    store.gameStars = std::min(store.gameStars + 1, MAX_STARS);
    env_->onStarEarned(store.gameStars);
    env_->onGameValuesChanged();
    const auto& stars = hud_.starHud;
    stars->setVisible(true);
    stars->setAlpha(0.0);
    auto hud = std::static_pointer_cast<platform::DisplayObject>(stars);
    // A fade still running from an earlier star would fight over the same alpha, so it is stopped
    // first.
    A::engine().stopTarget(hud);
    auto self = weakSelf();
    A::engine()
        .sequence(hud)
        .to(0.5, {{A::alpha(), 1.0}})
        .call([self] {
            // The display takes the new count only after the fade-in, so until then it lags behind
            // the Store. The weak reference lets the screen be destroyed while the tween waits.
            if (auto s = self.lock()) {
                s->updateStarHud();
            }
        })
        .to(0.5, {{A::alpha(), 0.0}}, platform::TweenOptions{.delay = 2.0})
        .start();
}

void PianoScreen::updateStarHud() {
    const int stars = Store::getInstance().gameStars;
    if (hud_.starHud->value() != stars) {
        playEffect(UISounds::NEW_STAR);
    }
    hud_.starHud->setValue(stars);
}

// The bonus stage ---------------------------------------------------------------------------

void PianoScreen::onSongCompleted() {
    // Without speed-ups the end of the song leaves the game as the back button would. Otherwise
    // songCompleted lets the bonus stage begin once per lap, however many frames find the board
    // empty.
    if (!shouldSpeedUp_) {
        if (auto* game = halcyon::Core::getInstance().game()) {
            game->onBackButton();
        }
        return;
    }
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
    // From here step() leaves the song's tiles alone and drives the bonus tiles instead, until
    // speedUp() clears the flag.
    isBonusStage = true;
    bonus_.setOut();
    hud_.coinBox->setVisible(true);
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(hud_.coinBox), 0.2, {{A::x(), 110.0}});
}

void PianoScreen::_onBonusTilePress(const std::shared_ptr<BonusTile>& tile) {
    if (!bonus_.press(tile)) {
        return;
    }
    auto& store = Store::getInstance();
    // Each tile pays one coin more per finished speed-up: 1 in the first bonus stage, 3 after two
    // speed-ups.
    store.gameCoins += speedUps + 1;
    hud_.coinBox->setValue(store.gameCoins);
    env_->onBonusCoins(speedUps + 1);
    env_->onGameValuesChanged();
    playEffect(UISounds::BONUS);
}

// Failure and revival -----------------------------------------------------------------------

void PianoScreen::releaseHeldTiles() {
    // The loop stops here: a tile still held would otherwise be let go (or fill on) after a revival
    // hid it, so it is let go now with the points a let-go gives at this moment.
    for (const auto& e : board_.displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed) {
            // Works by touch, not by tile: if two held tiles share a touch, each pass lets go the
            // first one still held, so both are released.
            _onTileRelease(tile->touchID);
        }
    }
}

// The order matters: the loop stops first, then held tiles pay their points, and only then is the
// failure reported, so the score already includes them.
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

void PianoScreen::acceptRevival() {
    revival_.accept();
}

void PianoScreen::onVideoWatched() {
    revival_.videoWatched();
}

void PianoScreen::resetToCurrentTile() {
    auto& pending = board_.pendingTiles;
    pending.clear();
    if (!nextTile) {
        chooseNextTile();
    }
    if (nextTile) {
        // A next tile starting at 12 sets this to 11, which leaves it one row above the bottom.
        board_.bottomTick = nextTile->data->startsAt - 1;
    }
    // A full half-row step is preset, so the first step that moves the tiles passes the threshold
    // and fills rows at once.
    board_.dy = board_.halfRowStep();
    board_.dyAtPlacement = board_.dy;
    for (const auto& e : board_.displayingTiles) {
        A::engine().stopTarget(e);
        auto tile = asTile(e);
        if (!tile) {
            // Elements that are not song tiles, such as the start tile, have no tick to return to
            // and are parked below the bottom.
            e->setY(kBottom + board_.geometry.tileHeight);
            continue;
        }
        putTileOnTick(*tile);
        tile->hideScore();
        // Tiles already played stay in the list, hidden, and keep hasBeenPressed, so they retire
        // normally and are not taken for misses.
        if (tile->hasBeenPressed && tile != nextTile) {
            tile->isHidden = true;
            tile->setVisible(false);
            continue;
        }
        tile->setVisible(true);
        // The state of an earlier press is wiped so the tile can be played again, even if it was
        // the pressed nextTile.
        tile->hasBeenPressed = false;
        tile->isPressed = false;
        tile->isDone = false;
        tile->touchID = -1;
        tile->highlightImage->setVisible(false);
        pending.push_back(tile);
        // An unpressed tile with a lower id comes first, for example the missed twin of a pair.
        if (nextTile && tile->uniqueId < nextTile->uniqueId) {
            nextTile = tile;
        }
        tile->initDisplayStatus();
    }
    fillRows();
    // Only unpressed tiles are refreshed, so the played ones hidden above are left alone.
    initAllDisplayingTiles(true);
}

void PianoScreen::onRevivalTouch(platform::Event& event) {
    revivalTouch(event.stageX, event.stageY,
                 event.type() == platform::Event::TOUCH_BEGIN ? event.touchPointID : 0);
}

void PianoScreen::revivalTouch(double x, double y, int touch) {
    revival_.touch(x, y, touch);
}

void PianoScreen::onGameLost() {
    setEnabled(false);
    env_->onGameLost();
}

// Hit tests --------------------------------------------------------------------------------

bool PianoScreen::_checkCollisionWithTile(const platform::DisplayObject& tile, double height, double x,
                                          double y) const {
    // A tile's y is its lower edge. Two zones overlap: one reaches past the sides but little
    // above, the other keeps to the tile's width but reaches half a row above. With a width of 110
    // and a half row of 160 they reach 100 sideways and 40 up, or 55 sideways and 160 up; both
    // reach 160 below.
    const double w = TileGeometry::TILE_WIDTH;
    const double half = board_.geometry.halfTileHeight;
    const double dx = std::abs(x - tile.x());
    const double ty = tile.y();
    const bool wide = dx < w / 1.1 && ty - height - half / 4.0 < y && y < ty + half;
    const bool narrow = dx < w / 2.0 && ty - height - half < y && y < ty + half;
    return wide || narrow;
}

bool PianoScreen::_checkCollisionWithBonusTile(const BonusTile& tile, double x, double y) const {
    // More generous than for song tiles: the wide sideways reach applies over the full height,
    // including half a row above and below.
    const auto& rows = board_.geometry;
    return std::abs(x - tile.x()) < TileGeometry::TILE_WIDTH / 1.1 &&
           tile.y() - rows.tileHeight - rows.halfTileHeight < y && y < tile.y() + rows.halfTileHeight;
}

bool PianoScreen::_checkCollisionWithUIObject(const platform::DisplayObject& object, double x,
                                              double y) const {
    // Takes x and y as the object's centre and accepts a quarter more than its half size: an
    // object 80 wide reaches 40 to each side and is hit up to 50.
    const auto b = object.boundsIn(this);
    return std::abs(x - object.x()) < b.width / 1.6 && std::abs(y - object.y()) < b.height / 1.6;
}

} // namespace keyrush
