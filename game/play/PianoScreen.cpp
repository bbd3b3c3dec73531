#include "game/play/PianoScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/play/BonusTile.hpp"
#include "game/play/CoinBox.hpp"
#include "game/play/ScoreDisplay.hpp"
#include "game/play/SongInfoHud.hpp"
#include "game/play/StarHud.hpp"
#include "game/play/StartTile.hpp"
#include "game/play/Tile.hpp"
#include "game/play/TileGeometry.hpp"
#include "game/play/TilePool.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "game/sound/Store.hpp"

#include "platform/core/PixelImage.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <stdexcept>

HALCYON_REGISTER_CLASS(keyrush::PianoScreen, "keyrush.display.screens::PianoScreen")

namespace keyrush {

namespace {

// Stands in when the screen is made outside an application that provides the run's services.
class QuietEnvironment final : public GameEnvironment {
public:
    [[nodiscard]] double nowMilliseconds() const override {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
    [[nodiscard]] double nextRandom() override {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11U) * 0x1.0p-53;
    }
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override { return switches_; }
    [[nodiscard]] std::optional<double> dueTimeBefore(double /*secondsAgo*/) const override {
        return std::nullopt;
    }
    void onNotePlayed(const Note& /*note*/, std::optional<double> /*dueSeconds*/, double /*rowTick*/,
                      const AudioCache* /*player*/) override {}
    void onGameLost() override {}
    void debugLine(const std::string& /*line*/) override {}

private:
    std::uint64_t state_ = 1;
    halcyon::DebugSwitches::Values switches_;
};

GameEnvironment* environmentOfGame() {
    auto* game = halcyon::Core::getInstance().game();
    return dynamic_cast<GameEnvironment*>(game);
}

double viewportProportion() {
    return halcyon::ViewPort::getInstance().proportion();
}
double extraHeight() {
    return halcyon::ViewPort::getInstance().getExtraHeight();
}
double offsetHeight() {
    return halcyon::ViewPort::getInstance().getOffsetHeight();
}
double visibleTop() {
    return -(extraHeight() + offsetHeight());
}
// The exact half of a row: with an odd row height (341 units on a 9:16 screen) the whole-unit
// half would put every row placed during play a little off the first screenful's grid.
double halfRowStep() {
    return PianoScreen::TILE_HEIGHT / 2.0;
}

using A = halcyon::Animations;

} // namespace

PianoScreen::PianoScreen()
    : env_(environmentOfGame()) {
    if (env_ == nullptr) {
        ownEnvironment_ = std::make_unique<QuietEnvironment>();
        env_ = ownEnvironment_.get();
    }
    build();
}

PianoScreen::PianoScreen(GameEnvironment& environment)
    : env_(&environment) {
    build();
}

PianoScreen::~PianoScreen() = default;

std::weak_ptr<PianoScreen> PianoScreen::weakSelf() {
    return std::static_pointer_cast<PianoScreen>(shared_from_this());
}

void PianoScreen::build() {
    // 1. No input through the children: the stage-wide listeners decide what a touch means.
    setMouseChildren(false);
    auto& store = Store::getInstance();
    song_ = store.selectedSong;
    sequence_ = store.tileSequence;
    if (!song_ || !sequence_) {
        throw std::logic_error(
            "[PianoScreen] No song selected: select a song in the store before opening a game.");
    }
    // 2.
    buildBackground();
    // 3.
    platformId = halcyon::Core::getInstance().getPlatform();
    maxDifference = 5 * ONE_DIVIDED_BY_SIXTY;
    // 4.
    TILE_HEIGHT = static_cast<int>((extraHeight() + offsetHeight() + 1024.0) / 4.0);
    HALF_TILE_HEIGHT = TILE_HEIGHT / 2;
    TileGeometry::TILE_HEIGHT = TILE_HEIGHT;
    TileGeometry::HALF_TILE_HEIGHT = HALF_TILE_HEIGHT;
    Tile::EXTRA_HEIGHT = visibleTop();
    // 5.
    store.gameScore = 0;
    store.gameCoins = 0;
    store.gameStars = 0;
    // 6. (the fields start at their reset values)
    resetGuideline();
    // 7.
    const double t = song_->getMillisecondsPerTickFast();
    const auto& appData = AppData::getInstance();
    double multiplier = 1.0;
    if (store.nativeAudioCache && store.nativeAudioCache->instrument) {
        multiplier = store.nativeAudioCache->instrument->multiplier;
    } else if (PersistentData::hasInstance()) {
        if (auto instrument =
                appData.findInstrumentById(PersistentData::getInstance().selectedInstrumentId())) {
            multiplier = instrument->multiplier;
        }
    }
    const double fpsFactor = 60.0 / halcyon::Core::getInstance().fps;
    // Scaled by the row height in use, the whole-unit quarter of the screen, rather than by the
    // screen's proportion: a row of 341 units on a screen whose quarter is 341.33 must take the
    // song's tick all the same, or the notes drift early through the song.
    const double rowScale = TILE_HEIGHT / (2.0 * ORIGINAL_HALF_TILE_HEIGHT);
    tileSpeed = 2000.0 / t * rowScale * fpsFactor * multiplier;
    currentTempo = song_->tempo;
    for (int i = 0; i < env_->switches().AUTO_SPEED_UPS; ++i) {
        tileSpeed *= song_->speedUpMultiplier;
        currentTempo *= song_->speedUpMultiplier;
    }
    Tile::HEIGHT_TOLERANCE = 3 * tileSpeed;
    // 8.
    ALLOW_PARALLEL_TILES = song_->allowParallelTiles;
    dy = 0.0;
    dyAtPlacement_ = dy;
    // 9.
    buildInterface();
    // 10.
    tileSequenceController = std::make_unique<TileSequenceController>(*sequence_);
    auto& pool = TilePool::getInstance();
    pool.warn = [env = env_](const std::string& line) {
        env->debugLine(line);
    };
    pool.init(*this, *this, *tileSequenceController);
    nativeAudioCache = store.nativeAudioCache;
    // 11.
    startTile = std::make_shared<StartTile>();
    addChild(startTile);
    moveBelowInterface(startTile);
    putTileOnLane(*startTile, getRandomLane());
    startTile->setY(1024.0 - (startTile->data.startsAt - bottomTick) * TILE_HEIGHT);
    displayingTiles.push_back(startTile);
    // 12.
    fillRows();
    initAllDisplayingTiles();
    // 13.
    setShouldAutoPlay(false);
    setShouldDisplayScore(false);
    setShouldSpeedUp(false);
    bottomTick += 0.5;
    dyAtPlacement_ += halfRowStep(); // a half-row step without movement
    songCompleted = false;
    // 14.
    // Only with an output to prepare them on (a run without sound has none).
    if (auto& effects = halcyon::AudioPool::getInstance(); effects.output()) {
        for (const char* effect : {UISounds::APPLAUSE, UISounds::NEW_STAR, UISounds::FASTER,
                                   UISounds::BRIGHT_REVEAL, UISounds::LOSE}) {
            effects.cacheEffect(effect);
        }
        effects.cacheEffect(UISounds::BONUS, 4);
    }
    // 15.
    for (int i = 0; i < BONUS_TILES_AT_A_TIME; ++i) {
        auto bonus = std::make_shared<BonusTile>();
        bonus->setVisible(false);
        addChild(bonus);
        moveBelowInterface(bonus);
        bonusTiles.push_back(bonus);
    }
    USE_ELAPSED_SPEED = platformId == halcyon::Core::PLATFORM_ANDROID;
}

void PianoScreen::buildBackground() {
    const double height = 1024.0 + extraHeight() + offsetHeight();
    background = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoBackground");
    // The strip is 15 units tall; repeating it is the same as stretching a strip copy
    // per 15 units, so draw the paper and its strips as one repeated picture.
    auto strip = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoBackground");
    const auto b = strip->contentBounds();
    auto paper = std::make_shared<platform::Container>();
    const int copies = static_cast<int>(std::ceil(height / 15.0));
    // One picture of the paper colour behind the strips.
    auto fill = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoPaper");
    const auto fb = fill->contentBounds();
    // A window wider than the board shows its paper at both sides too.
    const double width = halcyon::ViewPort::getInstance().getScreenWidth();
    fill->setScaleX(fb.width > 0 ? width / fb.width : 1.0);
    fill->setScaleY(fb.height > 0 ? height / fb.height : 1.0);
    paper->addChild(fill);
    for (int i = 0; i < copies; ++i) {
        auto copy = std::make_shared<platform::Bitmap>("keyrush.display.bmp.PianoBackground");
        copy->setScaleX(b.width > 0 ? 768.0 / b.width : 1.0);
        copy->setX(-halcyon::ViewPort::getInstance().getScreenLeft()); // the lanes' lines stay on the board
        copy->setScaleY(b.height > 0 ? 15.0 / b.height : 1.0);
        copy->setY(i * 15.0);
        paper->addChild(copy);
    }
    paper->setPosition(halcyon::ViewPort::getInstance().getScreenLeft(), visibleTop());
    paper->setMouseChildren(false);
    paper->setMouseEnabled(false);
    addChild(paper);
    background = fill;
}

void PianoScreen::buildInterface() {
    const double e = extraHeight();
    const double o = offsetHeight();
    const double p = viewportProportion();
    interfaceLayer = addChild(std::make_shared<platform::Container>());
    interfaceLayer->setMouseChildren(false);
    interfaceLayer->setMouseEnabled(false);

    wrongHighlight = std::make_shared<platform::Container>();
    auto red =
        wrongHighlight->addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.WrongHighlight"));
    red->setName("body");
    wrongHighlight->setVisible(false);
    addChild(wrongHighlight);
    moveBelowInterface(wrongHighlight);

    scoreDisplay = interfaceLayer->addChild(std::make_shared<ScoreDisplay>(100, ScoreDisplay::ALIGN_CENTER));
    scoreDisplay->setPosition(369.0, 50.0 - e - o / 2.0 + 66.0);
    scoreDisplay->setScale(std::min(p / 1.775, 0.9));
    scoreDisplay->setScore(0);

    starHud = interfaceLayer->addChild(std::make_shared<StarHud>());
    starHud->setPosition(384.0, scoreDisplay->y() + 170.0 * p / 1.775);
    starHud->setScale(p / 1.775);
    starHud->setVisible(false);

    fasterLabel = interfaceLayer->addChild(std::make_shared<platform::Container>());
    fasterLabel->addChild(platform::Bitmap::centredOnOrigin("keyrush.display.bmp.FasterLabel"));
    fasterLabel->setPosition(384.0, scoreDisplay->y() + 180.0 * p / 1.775);
    fasterLabel->setScale(scoreDisplay->scaleX() + 0.4);
    fasterLabel->setVisible(false);

    pauseButton = interfaceLayer->addChild(std::make_shared<halcyon::RoundButton>());
    pauseButton->setup(halcyon::RoundButton::ICON_PAUSE);
    // Editor position: the top-left corner of the 4:3 design area.
    pauseButton->setPosition(84.0 - 30.0 * (p - 1.333333), 84.0 - (e + o / 1.3) + 30.0 * (p - 1.333333));
    pauseButton->setScale(halcyon::ViewPort::getInstance().relativeProportion());
    pauseButton->targetScale = pauseButton->scaleX();
    pauseButton->setAlpha(0.5);

    coinBox = interfaceLayer->addChild(std::make_shared<CoinBox>());
    coinBox->setPosition(-110.0, pauseButton->y() + 50.0 + 60.0);
    coinBox->setVisible(false);

    songInfoHud = addChild(std::make_shared<SongInfoHud>());
    // Above the start row, whatever the screen's height.
    songInfoHud->setPosition(384.0, 1024.0 - 2.0 * TILE_HEIGHT - 24.0 - songInfoHud->panelHeight());
    // On a tall screen the score sits higher than the card's top: the card covers it until it scrolls away.
    const double scoreTop = scoreDisplay->y() - 66.0 * scoreDisplay->scaleY() - 12.0;
    songInfoHud->extendUpTo(scoreTop - songInfoHud->y());
    std::string songName = song_->name;
    std::string instrumentName;
    if (auto cache = Store::getInstance().nativeAudioCache; cache && cache->instrument) {
        instrumentName = cache->instrument->name;
    }
    for (auto* s : {&songName, &instrumentName}) {
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::toupper(c); });
    }
    songInfoHud->setSong(songName);
    songInfoHud->setInstrument(instrumentName);
    int best = 0;
    int stars = 0;
    if (PersistentData::hasInstance()) {
        auto& progress = PersistentData::getInstance();
        if (auto cache = Store::getInstance().nativeAudioCache; cache && cache->instrument) {
            if (const auto status = progress.getSongStatus(song_->name, cache->instrument->id)) {
                best = status->bestScore();
                stars = status->stars();
            }
        }
    }
    songInfoHud->setScore(best);
    songInfoHud->starHud->setValue(stars);
}

void PianoScreen::moveBelowInterface(const std::shared_ptr<platform::DisplayObject>& object) {
    if (!interfaceLayer || !contains(object.get())) {
        return;
    }
    const int own = getChildIndex(object);
    const int ui = getChildIndex(interfaceLayer);
    setChildIndex(object, own < ui ? ui - 1 : ui);
}

void PianoScreen::resetGuideline() {
    const double p = viewportProportion();
    if (p < 1.4) {
        guidelineY_ = 1024.0 - HALF_TILE_HEIGHT;
    } else if (p < 1.6) {
        guidelineY_ = 1024.0 - TILE_HEIGHT;
    } else {
        guidelineY_ = 1024.0 - 1.5 * TILE_HEIGHT;
    }
}

void PianoScreen::setShouldDisplayScore(bool on) {
    shouldDisplayScore_ = on;
    if (scoreDisplay) {
        scoreDisplay->setVisible(on);
    }
}

void PianoScreen::onEnter() {
    halcyon::Screen::onEnter();
    // Nothing designer-drawn animates on its own during a game.
    std::function<void(platform::DisplayObject&)> stopClips = [&](platform::DisplayObject& o) {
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
        events.removeEventListener(stage, platform::Event::TOUCH_BEGIN,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
        events.removeEventListener(stage, platform::Event::CLICK,
                                   halcyon::EventCallback::bind(self, &PianoScreen::onStartClick));
    }
    startListening_ = false;
}

void PianoScreen::setEnabled(bool on) {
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
    lastTime = -1.0;
}

void PianoScreen::onStartClick(platform::Event& event) {
    if (!startListening_ || displayingTiles.empty()) {
        return;
    }
    const auto& first = displayingTiles.front();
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
    pauseButton->setAlpha(1.0);
    env_->onGameStarted(tileSpeed, TILE_HEIGHT);
}

void PianoScreen::update(const halcyon::FrameEvent& event) {
    lastFrameGapSeconds_ = event.dt > 0 ? event.dt : 1.0 / 60.0;
    step();
}

void PianoScreen::step() {
    // 2. Elapsed speed.
    const double now = env_->nowMilliseconds();
    if (USE_ELAPSED_SPEED && lastTime != -1.0) {
        const double gap = std::min(now - lastTime, maxDifference);
        elapsedSpeed = tileSpeed * gap / ONE_DIVIDED_BY_SIXTY;
    } else {
        elapsedSpeed = tileSpeed;
    }
    lastTime = now;
    // 3. Move.
    if (!isBonusStage) {
        for (const auto& e : displayingTiles) {
            e->setY(e->y() + elapsedSpeed);
        }
        for (std::size_t i = 0; i < displayingTiles.size(); ++i) {
            if (auto tile = asTile(displayingTiles[i])) {
                tile->update(elapsedSpeed);
                tile->checkNextTickToPlay();
            }
        }
    }
    // 4. Next tile.
    if (!nextTile || nextTile->hasBeenPressed) {
        chooseNextTile();
    }
    // 5. Rows.
    dy += elapsedSpeed;
    if (dy > halfRowStep()) {
        fillRows();
        dy -= halfRowStep();
        bottomTick += 0.5;
    }
    // 6. Oldest element.
    stepOldestElement();
    // 7. Song information panel.
    if (songInfoHud) {
        songInfoHud->setY(songInfoHud->y() + elapsedSpeed);
        if (songInfoHud->y() > 1024.0 + songInfoHud->panelHeight()) {
            removeChild(songInfoHud);
            songInfoHud.reset();
        }
    }
    // 8. Bonus tiles.
    if (isBonusStage) {
        stepBonusTiles();
    }
    // 9. Auto-play.
    if (shouldAutoPlay_) {
        stepAutoPlay();
    }
}

void PianoScreen::chooseNextTile() {
    if (displayingTiles.empty() || pendingTiles.empty()) {
        nextTile.reset();
        return;
    }
    nextTile = pendingTiles.front();
}

void PianoScreen::fillRows() {
    while (!isScreenFilled() && tileSequenceController->getNextTile() != nullptr) {
        renderNextTick();
    }
}

void PianoScreen::stepOldestElement() {
    if (displayingTiles.empty()) {
        onSongCompleted();
        return;
    }
    const auto e = displayingTiles.front();
    const double h = elementHeight(e);
    auto tile = asTile(e);
    if (tile && tile->y() > 1024.0 + TILE_HEIGHT && !shouldAutoPlay_) {
        auto twin = tile->brother.lock();
        if (!tile->hasBeenPressed || (twin && !twin->hasBeenPressed)) {
            onTileMissed();
            return;
        }
    }
    if (e->y() > 1024.0 + h) {
        if (tile) {
            TilePool::getInstance().lendTile(tile);
        } else {
            e->setVisible(false);
        }
        displayingTiles.erase(displayingTiles.begin());
    }
}

double PianoScreen::elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const {
    if (auto tile = asTile(e)) {
        const double base = tile->hasBeenPressed ? 2.0 * TILE_HEIGHT : TILE_HEIGHT;
        return base + tile->middleCount() * HALF_TILE_HEIGHT;
    }
    return TILE_HEIGHT;
}

std::shared_ptr<Tile> PianoScreen::asTile(const std::shared_ptr<platform::DisplayObject>& e) {
    return std::dynamic_pointer_cast<Tile>(e);
}

int PianoScreen::getLaneFromCoordX(double x) {
    const int lane = static_cast<int>(std::ceil(x / LANE_WIDTH)) - 1;
    return std::clamp(lane, 0, 3);
}

void PianoScreen::putTileOnLane(platform::DisplayObject& tile, int lane) {
    if (lane < 0 || lane > 3) {
        throw std::out_of_range("[PianoScreen] Invalid lane!");
    }
    if (auto* t = dynamic_cast<Tile*>(&tile)) {
        t->lane = lane;
    } else if (auto* s = dynamic_cast<SpecialTile*>(&tile)) {
        s->lane = lane;
    }
    tile.setX(TileGeometry::TILE_WIDTH / 2.0 + lane * LANE_WIDTH);
}

void PianoScreen::putTileOnTick(Tile& tile) const {
    // A row is placed during the frame that moved the tiles past a half-row step: it gets
    // that frame's movement beyond the step too, so every row stays on one grid and the notes
    // keep the song's rhythm instead of drifting by up to a frame's movement.
    tile.setY(1024.0 - (tile.data->startsAt - bottomTick) * TILE_HEIGHT + (dy - dyAtPlacement_));
}

void PianoScreen::initAllDisplayingTiles(bool onlyUnpressed) {
    for (const auto& e : displayingTiles) {
        if (auto tile = asTile(e); tile && (!onlyUnpressed || !tile->hasBeenPressed)) {
            tile->initDisplayStatus();
        }
    }
}

bool PianoScreen::isScreenFilled() const {
    if (displayingTiles.empty()) {
        return false;
    }
    auto last = asTile(displayingTiles.back());
    if (!last) {
        return false;
    }
    return last->y() - last->getHeight() < visibleTop() - HALF_TILE_HEIGHT;
}

void PianoScreen::renderNextTick() {
    const TileData* data = tileSequenceController->getNextTile();
    if (data != nullptr && data->startsAt == renderedTicks) {
        auto tile = TilePool::getInstance().borrowTile(data->lengthInTicks);
        const bool isDouble =
            ALLOW_PARALLEL_TILES && data->lengthInTicks == 1.0 && !data->getNotesAt(0.5).empty();
        tile->populateWithData(*data, instanceCount++);
        tile->dataID = tileSequenceController->currentTile;
        moveBelowInterface(tile);
        if (isDouble) {
            int lastLane = -1;
            if (!displayingTiles.empty()) {
                const auto& lastElement = displayingTiles.back();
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
            leftCount = 0;
            rightCount = 0;
        }
        displayingTiles.push_back(tile);
        pendingTiles.push_back(tile);
        if (isDouble) {
            auto twin = TilePool::getInstance().borrowTile(data->lengthInTicks);
            twin->populateWithData(*data, instanceCount++);
            twin->dataID = tile->dataID;
            moveBelowInterface(twin);
            putTileOnLane(*twin, (tile->lane + 2) % 4);
            putTileOnTick(*twin);
            lastDraftedBrotherLane = twin->lane;
            twin->brother = tile;
            tile->brother = twin;
            displayingTiles.push_back(twin);
            pendingTiles.push_back(twin);
        }
        tileSequenceController->advanceTile();
    }
    renderedTicks += 0.5;
}

int PianoScreen::getDoubleTileLane(int lastLane) {
    if (lastLane == -1) {
        // Nothing placed yet: the last drafted lane stays.
        return std::max(lastDraftedLane, 0);
    }
    const int lane = (lastLane == 0 || lastLane == 2) ? 1 : 0;
    lastDraftedLane = lane;
    return lane;
}

int PianoScreen::getRandomLane() {
    int a = 0;
    int b = 0;
    int c = 0;
    switch (lastDraftedLane) {
    case 0:
        ++leftCount;
        rightCount = 0;
        a = 1, b = 2, c = 3;
        break;
    case 1:
        ++leftCount;
        rightCount = 0;
        a = 2, b = 3, c = 0;
        break;
    case 2:
        ++rightCount;
        leftCount = 0;
        a = 3, b = 0, c = 1;
        break;
    case 3:
        ++rightCount;
        leftCount = 0;
        a = 0, b = 1, c = 2;
        break;
    default:
        lastDraftedLane = 0;
        lastDraftedBrotherLane = -1;
        return 0;
    }
    auto after = [&](int x) {
        return x == a ? b : (x == b ? c : a);
    };
    const double r = env_->nextRandom();
    const int pick = r < 0.33 ? a : (r > 0.67 ? b : c);
    int result = pick;
    if (pick == lastDraftedBrotherLane) {
        result = after(pick);
    } else if (lastDraftedBrotherLane != -1) {
        result = pick;
    } else if ((leftCount >= 2 && pick <= 1) || (rightCount >= 2 && pick >= 2)) {
        result = after(pick);
    }
    if (leftCount >= 3 || rightCount >= 3) {
        leftCount = 0;
        rightCount = 0;
    }
    lastDraftedLane = result;
    lastDraftedBrotherLane = -1;
    return result;
}

void PianoScreen::speedUp() {
    if (!(bottomTick > 0)) {
        return;
    }
    // 1.
    resetGuideline();
    bottomTick = -7;
    renderedTicks = 0;
    tileSequenceController->currentTile = 0;
    isBonusStage = false;
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(coinBox), 0.2, {{A::x(), -110.0}});
    dy = 0;
    dyAtPlacement_ = dy;
    // 2.
    tileSpeed *= song_->speedUpMultiplier;
    currentTempo *= song_->speedUpMultiplier;
    Tile::HEIGHT_TOLERANCE = 2 * tileSpeed;
    ++speedUps;
    songCompleted = false;
    isSpedUp = true;
    env_->onSpeedUp(speedUps, tileSpeed);
    // 3.
    playEffect(UISounds::FASTER);
    fasterLabel->setVisible(true);
    auto seq = A::engine().sequence(std::static_pointer_cast<platform::DisplayObject>(fasterLabel));
    std::weak_ptr<platform::Container> label = fasterLabel;
    for (int i = 0; i < 7; ++i) {
        seq.wait(0.075).call([label] {
            if (auto l = label.lock()) {
                l->setVisible(!l->visible());
            }
        });
    }
    seq.start();
    // 4.
    fillRows();
    initAllDisplayingTiles();
    bottomTick += 0.5;
    dyAtPlacement_ += halfRowStep(); // a half-row step without movement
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
            if (limit > 0 && autoPlayedTiles_ >= limit) {
                onGameLost();
            }
        }
        return;
    }
    for (std::size_t i = 0; i < bonusTiles.size(); ++i) {
        const auto& bonus = bonusTiles[i];
        if (bonus->y() > 1024.0 - TILE_HEIGHT && !bonus->hasBeenPressed) {
            _onBonusTilePress(bonus);
        }
    }
}

void PianoScreen::onNoteDidPlay(const Note& note, double rowY, double rowTick) {
    std::optional<double> due;
    if (elapsedSpeed > 0) {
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
    if (!tile->isLong()) {
        tile->isDone = true;
        if (!byTolerance) {
            onScoreGot(1);
        }
    }
    const int half = tileSequenceController->getSequenceHalf();
    auto& store = Store::getInstance();
    if (tile->dataID == half && starHud->value() < MAX_STARS && store.gameStars < 4 &&
        store.gameStars % 2 == 0) {
        earnStar();
    }
    if (tile->dataID == half) {
        canRevive = true;
    }
    std::erase(pendingTiles, tile);
}

void PianoScreen::_onTileRelease(int touch, bool byTolerance) {
    for (const auto& e : displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed && tile->touchID == touch) {
            tile->release();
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
    scoreDisplay->setScore(store.gameScore);
    env_->onGameValuesChanged();
}

void PianoScreen::earnStar() {
    auto& store = Store::getInstance();
    store.gameStars = std::min(store.gameStars + 1, MAX_STARS);
    env_->onStarEarned(store.gameStars);
    env_->onGameValuesChanged();
    starHud->setVisible(true);
    starHud->setAlpha(0.0);
    auto hud = std::static_pointer_cast<platform::DisplayObject>(starHud);
    A::engine().stopTarget(hud);
    auto self = weakSelf();
    A::engine()
        .sequence(hud)
        .to(0.5, {{A::alpha(), 1.0}})
        .call([self] {
            if (auto s = self.lock()) {
                s->updateStarHud();
            }
        })
        .to(0.5, {{A::alpha(), 0.0}}, platform::TweenOptions{.delay = 2.0})
        .start();
}

void PianoScreen::updateStarHud() {
    const int stars = Store::getInstance().gameStars;
    if (starHud->value() != stars) {
        playEffect(UISounds::NEW_STAR);
    }
    starHud->setValue(stars);
}

void PianoScreen::onSongCompleted() {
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
    canRevive = true;
    isBonusStage = true;
    setOutBonusTiles();
    coinBox->setVisible(true);
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(coinBox), 0.2, {{A::x(), 110.0}});
}

void PianoScreen::placeBonusTile(const std::shared_ptr<BonusTile>& tile, double bottomY) {
    tile->reset();
    tile->setVisible(true);
    tile->setY(bottomY);
    putTileOnLane(*tile, getRandomLane());
    moveBelowInterface(tile);
}

void PianoScreen::setOutBonusTiles() {
    if (bonusTiles.empty()) {
        bonusTiles.swap(spareBonusTiles);
    }
    if (bonusTiles.empty()) {
        for (int i = 0; i < BONUS_TILES_AT_A_TIME; ++i) {
            auto bonus = std::make_shared<BonusTile>();
            addChild(bonus);
            bonusTiles.push_back(bonus);
        }
    }
    for (std::size_t i = 0; i < bonusTiles.size(); ++i) {
        placeBonusTile(bonusTiles[i], visibleTop() - static_cast<double>(i) * bonusTiles[i]->getHeight());
    }
    amountOfBonusTiles = static_cast<int>(bonusTiles.size());
}

void PianoScreen::stepBonusTiles() {
    for (const auto& bonus : bonusTiles) {
        bonus->setY(bonus->y() + elapsedSpeed);
    }
    if (!bonusTiles.empty()) {
        auto first = bonusTiles.front();
        if (first->y() > 1024.0 + first->getHeight()) {
            bonusTiles.erase(bonusTiles.begin());
            if (amountOfBonusTiles < AMOUNT_OF_BONUS_TILES) {
                const double top =
                    bonusTiles.empty() ? visibleTop() : bonusTiles.back()->y() - first->getHeight();
                placeBonusTile(first, top);
                ++amountOfBonusTiles;
                bonusTiles.push_back(first);
            } else {
                first->setVisible(false);
                spareBonusTiles.push_back(first);
            }
        }
    }
    if (bonusTiles.empty()) {
        speedUp();
    }
}

void PianoScreen::_onBonusTilePress(const std::shared_ptr<BonusTile>& tile) {
    if (!tile || tile->hasBeenPressed) {
        return;
    }
    tile->hasBeenPressed = true;
    auto& store = Store::getInstance();
    store.gameCoins += speedUps + 1;
    tile->highlight->setVisible(true);
    tile->setAlpha(0.8);
    coinBox->setValue(store.gameCoins);
    env_->onBonusCoins(speedUps + 1);
    env_->onGameValuesChanged();
    playEffect(UISounds::BONUS);
}

// Failure and revival -----------------------------------------------------------------------

void PianoScreen::releaseHeldTiles() {
    // The loop stops here: a tile still held would otherwise be let go (or fill on) after a revival
    // hid it, so it is let go now with the points a let-go gives at this moment.
    for (const auto& e : displayingTiles) {
        auto tile = asTile(e);
        if (tile && tile->isPressed) {
            _onTileRelease(tile->touchID);
        }
    }
}

void PianoScreen::onWrongTile(const std::shared_ptr<Tile>& tile, int lane) {
    setEnabled(false);
    releaseHeldTiles();
    onFailure();
    env_->onFailure("wrongTile");
    playEffect(UISounds::LOSE);
    markFailure(tile, lane);
    if (tile && lane == tile->lane) {
        for (const auto& e : displayingTiles) {
            auto before = asTile(e);
            if (before && before->uniqueId == tile->uniqueId - 1 && before->brother.expired()) {
                before->highlightImage->setVisible(false);
            }
        }
    }
}

void PianoScreen::onTileMissed() {
    setEnabled(false);
    releaseHeldTiles();
    onFailure();
    env_->onFailure("missedTile");
    const double rise = TILE_HEIGHT + tileSpeed / 2.0;
    for (const auto& e : displayingTiles) {
        A::engine().to(e, 0.2, {{A::y(), e->y() - rise}});
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(2, displayingTiles.size()); ++i) {
        if (auto tile = asTile(displayingTiles[i])) {
            tile->setVisible(true);
            tile->toggleVisibility(true);
        }
    }
    auto self = weakSelf();
    A::engine()
        .sequence(std::static_pointer_cast<platform::DisplayObject>(wrongHighlight))
        .wait(0.2)
        .call([self] {
            auto s = self.lock();
            if (!s) {
                return;
            }
            std::shared_ptr<platform::DisplayObject> target = s->nextTile;
            if (!target && !s->displayingTiles.empty()) {
                target = s->displayingTiles.front();
            }
            int lane = 0;
            if (auto t = asTile(target)) {
                lane = t->lane;
            }
            s->markFailure(target, lane);
            s->playEffect(UISounds::LOSE);
        })
        .start();
}

void PianoScreen::markFailure(const std::shared_ptr<platform::DisplayObject>& element, int lane) {
    if (!element) {
        onGameLost();
        return;
    }
    const auto tile = asTile(element);
    const double drawnHeight = tile ? tile->getHeight() : TILE_HEIGHT;
    // 1.
    wrongHighlight->setVisible(true);
    pauseButton->setAlpha(0.6);
    moveBelowInterface(wrongHighlight);
    putTileOnLane(*wrongHighlight, lane);
    wrongHighlight->setY(element->y());
    auto body = wrongHighlight->getChildByName("body");
    const auto b = body->contentBounds();
    body->setScaleX(b.width > 0 ? TileGeometry::TILE_WIDTH / b.width : 1.0);
    body->setScaleY(b.height > 0 ? drawnHeight / b.height : 1.0);
    body->setPosition(-TileGeometry::TILE_WIDTH / 2.0, -drawnHeight);
    if (tile) {
        tile->hideScore();
    }
    // 2. Neighbours snap to the failed tile.
    const auto it = std::find(displayingTiles.begin(), displayingTiles.end(), element);
    if (it != displayingTiles.end()) {
        if (it != displayingTiles.begin()) {
            if (auto before = asTile(*(it - 1))) {
                const double target = element->y() + before->getHeight();
                if (std::abs(before->y() - target) < HALF_TILE_HEIGHT / 2.0) {
                    before->setY(target);
                }
            }
        }
        if (it + 1 != displayingTiles.end()) {
            const auto& after = *(it + 1);
            const double target = element->y() - drawnHeight;
            if (std::abs(after->y() - target) < HALF_TILE_HEIGHT / 2.0) {
                after->setY(target);
            }
        }
    }
    // 3. Blink, 4. then the offer.
    auto seq = A::engine().sequence(std::static_pointer_cast<platform::DisplayObject>(wrongHighlight));
    std::weak_ptr<platform::Container> marker = wrongHighlight;
    for (int i = 0; i < 8; ++i) {
        seq.wait(0.05).call([marker] {
            if (auto m = marker.lock()) {
                m->setVisible(!m->visible());
            }
        });
    }
    auto self = weakSelf();
    seq.wait(0.7 - 8 * 0.05).call([self] {
        if (auto s = self.lock()) {
            s->offerRevival();
        }
    });
    seq.start();
}

void PianoScreen::offerRevival() {
    const auto& switches = env_->switches();
    auto& ads = halcyon::AdManager::getInstance();
    if (!(switches.SHOULD_ALWAYS_SHOW_VIDEO_PROMPT ||
          (ads.hasCachedRewardedVideo() && canRevive && revives < MAX_REVIVES_ALLOWED))) {
        onGameLost();
        return;
    }
    playEffect(UISounds::BRIGHT_REVEAL);
    ads.videoAdLocation = AdLocations::GAME;
    const auto& settings = AppData::getInstance();
    const std::string message = "<font color='" + settings.specialColorHighlight +
                                "'>Watch a video</font> to revive from where you stopped?";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    auto self = weakSelf();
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
    env_->onRevivalOffered();
    if (PersistentData::hasInstance()) {
        const auto& store = Store::getInstance();
        PersistentData::getInstance().setGameRecoveryData(store.gameScore, store.gameCoins, store.gameStars);
    }
}

void PianoScreen::acceptRevival() {
    canRevive = false;
    if (env_->switches().SHOULD_ALWAYS_SHOW_VIDEO_PROMPT) {
        onVideoWatched();
    } else {
        halcyon::AdManager::getInstance().showRewardedVideo();
    }
}

void PianoScreen::onVideoWatched() {
    lastTime = -1.0;
    wrongHighlight->setVisible(false);
    ++revives;
    env_->onRevived(revives);
    resetToCurrentTile();
    isWaitingForRevivalTouch = true;
    const auto& stage = halcyon::Core::getInstance().stage();
    if (stage) {
        revivalListener_.emplace(std::static_pointer_cast<PianoScreen>(shared_from_this()),
                                 &PianoScreen::onRevivalTouch);
        stage->addEventListener(platformId == halcyon::Core::PLATFORM_DESKTOP ? platform::Event::MOUSE_UP
                                                                              : platform::Event::TOUCH_BEGIN,
                                *revivalListener_);
    }
}

void PianoScreen::resetToCurrentTile() {
    pendingTiles.clear();
    if (!nextTile) {
        chooseNextTile();
    }
    if (nextTile) {
        bottomTick = nextTile->data->startsAt - 1;
    }
    dy = halfRowStep();
    dyAtPlacement_ = dy;
    for (const auto& e : displayingTiles) {
        A::engine().stopTarget(e);
        auto tile = asTile(e);
        if (!tile) {
            e->setY(1024.0 + TILE_HEIGHT);
            continue;
        }
        putTileOnTick(*tile);
        tile->hideScore();
        if (tile->hasBeenPressed && tile != nextTile) {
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
        pendingTiles.push_back(tile);
        if (nextTile && tile->uniqueId < nextTile->uniqueId) {
            nextTile = tile;
        }
        tile->initDisplayStatus();
    }
    fillRows();
    initAllDisplayingTiles(true);
}

void PianoScreen::onRevivalTouch(platform::Event& event) {
    revivalTouch(event.stageX, event.stageY,
                 event.type() == platform::Event::TOUCH_BEGIN ? event.touchPointID : 0);
}

void PianoScreen::revivalTouch(double x, double y, int touch) {
    if (!isWaitingForRevivalTouch ||
        halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>()) {
        return;
    }
    if (!nextTile) {
        return;
    }
    auto twin = nextTile->brother.lock();
    const bool hit = _checkCollisionWithTile(*nextTile, nextTile->getHeight(), x, y) ||
                     (twin && _checkCollisionWithTile(*twin, twin->getHeight(), x, y));
    if (!hit) {
        return;
    }
    if (const auto& stage = halcyon::Core::getInstance().stage(); stage && revivalListener_) {
        stage->removeEventListener(platform::Event::MOUSE_UP, *revivalListener_);
        stage->removeEventListener(platform::Event::TOUCH_BEGIN, *revivalListener_);
    }
    isWaitingForRevivalTouch = false;
    pauseButton->setAlpha(1.0);
    _onTilePress(nextTile, touch);
    setEnabled(true);
}

void PianoScreen::onGameLost() {
    setEnabled(false);
    env_->onGameLost();
}

// Hit tests --------------------------------------------------------------------------------

bool PianoScreen::_checkCollisionWithTile(const platform::DisplayObject& tile, double height, double x,
                                          double y) const {
    const double w = TileGeometry::TILE_WIDTH;
    const double dx = std::abs(x - tile.x());
    const double ty = tile.y();
    const bool wide = dx < w / 1.1 && ty - height - HALF_TILE_HEIGHT / 4.0 < y && y < ty + HALF_TILE_HEIGHT;
    const bool narrow = dx < w / 2.0 && ty - height - HALF_TILE_HEIGHT < y && y < ty + HALF_TILE_HEIGHT;
    return wide || narrow;
}

bool PianoScreen::_checkCollisionWithBonusTile(const BonusTile& tile, double x, double y) const {
    return std::abs(x - tile.x()) < TileGeometry::TILE_WIDTH / 1.1 &&
           tile.y() - TILE_HEIGHT - HALF_TILE_HEIGHT < y && y < tile.y() + HALF_TILE_HEIGHT;
}

bool PianoScreen::_checkCollisionWithUIObject(const platform::DisplayObject& object, double x,
                                              double y) const {
    const auto b = object.boundsIn(this);
    return std::abs(x - object.x()) < b.width / 1.6 && std::abs(y - object.y()) < b.height / 1.6;
}

} // namespace keyrush
