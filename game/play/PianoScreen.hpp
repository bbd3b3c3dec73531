#pragma once

#include "framework/display/prototypes/Screen.hpp"
#include "game/music/TileSequenceController.hpp"
#include "game/play/AutoPlayer.hpp"
#include "game/play/BonusStage.hpp"
#include "game/play/GameBoard.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/play/GameHud.hpp"
#include "game/play/GameScore.hpp"
#include "game/play/LaneChooser.hpp"
#include "game/play/Revival.hpp"
#include "game/play/TileHost.hpp"
#include "game/play/TilePool.hpp"

#include "platform/display/Container.hpp"
#include "platform/display/Event.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace halcyon {
struct FrameEvent;
} // namespace halcyon

namespace keyrush {

class BonusTile;
class NativeAudioCache;
class Song;
class SpecialTile;
class StartTile;
class Tile;
class TileSequence;
struct ChosenGame;

// The game: the selected song's tiles scroll over four lanes, pressed tiles sound their notes
// at the guideline, every completed pass is followed by a bonus stage and a faster replay.
// The rows live in the board, the lanes come from the lane chooser, and the bonus stage, the
// failure with its revival offer and the in-game display are classes of their own.
class PianoScreen : public halcyon::Screen, public TileHost {
public:
    // The current game's values, published when a game is built or laid out again; the game
    // itself and its tiles read their own.
    static inline int TILE_HEIGHT = 256;
    static inline int HALF_TILE_HEIGHT = 128;
    static constexpr int ORIGINAL_HALF_TILE_HEIGHT = 128;
    static constexpr double ONE_DIVIDED_BY_SIXTY = 17.0;
    static inline bool USE_ELAPSED_SPEED = false;
    static inline bool ALLOW_PARALLEL_TILES = false;
    static constexpr int MAX_REVIVES_ALLOWED = 3;
    static constexpr int AMOUNT_OF_BONUS_TILES = 12;
    static constexpr int BONUS_TILES_AT_A_TIME = 5;
    static constexpr int MAX_STARS = 5;
    static constexpr double LANE_WIDTH = 192.0;

    // Uses the application object's environment (a quiet stand-in when it has none).
    PianoScreen();
    explicit PianoScreen(GameEnvironment& environment);
    ~PianoScreen() override;

    void onEnter() override;
    // A game in play is laid out again for a new window shape: the rows at the new row height,
    // each tile as far from the guideline in rows as before, so the song keeps its time.
    [[nodiscard]] bool canRelayout() const override { return true; }
    void relayout() override;

    void setEnabled(bool on);
    void pauseGame();
    void onStartClick(platform::Event& event);
    // What a tap on the start tile does.
    void startGame();
    // The start tile is still waiting for its tap.
    [[nodiscard]] bool isWaitingForStart() const {
        return startListening_ && !board_.displayingTiles.empty();
    }
    // Touch handlers; the player's screen gives them their meaning.
    virtual void onTouchBegin(platform::Event& /*event*/) {}
    virtual void onTouchEnd(platform::Event& /*event*/) {}
    void update(const halcyon::FrameEvent& event);
    // One frame of the loop (what the frame task runs).
    void step();

    [[nodiscard]] static int getLaneFromCoordX(double x);
    void putTileOnLane(platform::DisplayObject& tile, int lane) { GameBoard::putTileOnLane(tile, lane); }
    void putTileOnTick(Tile& tile) const { board_.putTileOnTick(tile); }
    void initAllDisplayingTiles(bool onlyUnpressed = false);
    void speedUp();
    [[nodiscard]] int getRandomLane() { return lanes_.randomLane(); }
    [[nodiscard]] int getDoubleTileLane(int lastLane) { return lanes_.doubleTileLane(lastLane); }
    [[nodiscard]] bool isScreenFilled() const { return board_.isScreenFilled(); }
    void renderNextTick();

    // Modes.
    [[nodiscard]] bool shouldAutoPlay() const { return shouldAutoPlay_; }
    void setShouldAutoPlay(bool on) { shouldAutoPlay_ = on; }
    [[nodiscard]] bool shouldDisplayScore() const override { return shouldDisplayScore_; }
    void setShouldDisplayScore(bool on);
    [[nodiscard]] bool shouldSpeedUp() const { return shouldSpeedUp_; }
    void setShouldSpeedUp(bool on) { shouldSpeedUp_ = on; }

    // Tile host.
    [[nodiscard]] double guidelineY() const override { return guidelineY_; }
    [[nodiscard]] const TileGeometry& geometry() const override { return board_.geometry; }
    [[nodiscard]] bool allowParallelTiles() const override { return allowParallelTiles_; }
    void onNoteDidPlay(const Note& note, double rowY, double rowTick) override;
    void onLongTileComplete(Tile& tile) override;

    // Scoring, stars, bonus stage, failure and revival.
    void _onTilePress(const std::shared_ptr<Tile>& tile, int touch, bool byTolerance = false);
    void _onTileRelease(int touch, bool byTolerance = false);
    void onScoreGot(int points) { score_.addPoints(points); }
    void _onBonusTilePress(const std::shared_ptr<BonusTile>& tile);
    void earnStar() { score_.earnStar(); }
    void updateStarHud() { score_.updateStarHud(); }
    void onSongCompleted();
    void onWrongTile(const std::shared_ptr<Tile>& tile, int lane);
    void onTileMissed();
    // The player took the revival offer: the rewarded video is shown.
    void acceptRevival() { revival_.accept(); }
    void onVideoWatched() { revival_.videoWatched(); }
    void onGameLost();
    void chooseNextTile();
    // The tile hit test of the touch rules (also used for the start tile and the revival).
    [[nodiscard]] bool _checkCollisionWithTile(const platform::DisplayObject& tile, double height, double x,
                                               double y) const {
        return board_.hitsTile(tile, height, x, y);
    }
    [[nodiscard]] bool _checkCollisionWithBonusTile(const BonusTile& tile, double x, double y) const;
    [[nodiscard]] bool _checkCollisionWithUIObject(const platform::DisplayObject& object, double x,
                                                   double y) const;

    [[nodiscard]] static std::shared_ptr<Tile> asTile(const std::shared_ptr<platform::DisplayObject>& e) {
        return GameBoard::asTile(e);
    }
    [[nodiscard]] double elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const {
        return board_.elementHeight(e);
    }

    // The parts of the game (read by the touch rules and the tests).
    [[nodiscard]] GameBoard& board() { return board_; }
    [[nodiscard]] const GameBoard& board() const { return board_; }
    [[nodiscard]] LaneChooser& lanes() { return lanes_; }
    [[nodiscard]] BonusStage& bonusStage() { return bonus_; }
    [[nodiscard]] const BonusStage& bonusStage() const { return bonus_; }
    [[nodiscard]] Revival& revival() { return revival_; }
    [[nodiscard]] GameHud& hud() { return hud_; }
    [[nodiscard]] const GameHud& hud() const { return hud_; }

    // State of the loop.
    std::shared_ptr<Tile> nextTile;
    std::unique_ptr<TileSequenceController> tileSequenceController;
    std::shared_ptr<NativeAudioCache> nativeAudioCache;
    double tileSpeed = 0.0;
    double elapsedSpeed = 0.0;
    double lastTime = -1.0;
    double currentTempo = 0.0;
    double guidelineY_ = 0.0;
    int instanceCount = 0;
    double maxDifference = 85.0;
    bool isEnabled = false;
    bool isBonusStage = false;
    int speedUps = 0;
    bool songCompleted = false;
    bool isSpedUp = false;
    std::string platformId;
    std::shared_ptr<StartTile> startTile;

    [[nodiscard]] GameEnvironment& environment() const { return *env_; }
    void resetGuideline();
    void moveBelowInterface(const std::shared_ptr<platform::DisplayObject>& object) {
        hud_.moveBelowInterface(*this, object);
    }
    // The screen's own reference for delayed actions.
    [[nodiscard]] std::weak_ptr<PianoScreen> weakSelf();
    // Puts every tile back on its tick below the failed one and waits for the touch that
    // goes on (after a revival).
    void resetToCurrentTile() { revival_.resetToCurrentTile(); }
    void playEffect(const char* path) const;

protected:
    virtual void onRevivalTouch(platform::Event& event);
    // A touch while waiting to go on after a revival: one on the next tile (or its brother)
    // presses it with `touch` and starts the loop again.
    void revivalTouch(double x, double y, int touch) { revival_.touch(x, y, touch); }
    // Lets the player's screen drop its touch state when a game fails.
    virtual void onFailure() {}
    friend class Revival;

    bool shouldAutoPlay_ = false;
    bool shouldDisplayScore_ = false;
    bool shouldSpeedUp_ = false;

private:
    // Made with the application's environment, or a quiet one of its own when there is none.
    explicit PianoScreen(GameEnvironment* environment);
    [[nodiscard]] std::shared_ptr<PianoScreen> self();
    void build();
    // The one place the class-wide names take the values of this game.
    void publishCurrentGame() const;
    [[nodiscard]] double defaultGuidelineRows() const;
    void stepOldestElement();
    void initBonusStage();
    void releaseHeldTiles();
    void fillRows();
    void registerInput();
    void removeStartListeners();

    std::unique_ptr<GameEnvironment> ownEnvironment_;
    GameEnvironment* env_ = nullptr;
    std::shared_ptr<const ChosenGame> game_;
    std::shared_ptr<Song> song_;
    GameBoard board_;
    LaneChooser lanes_;
    BonusStage bonus_;
    Revival revival_;
    GameHud hud_;
    GameScore score_;
    AutoPlayer autoPlayer_;
    // The pool's handle on this screen: it lends no tile once the screen is gone.
    std::shared_ptr<TilePool::Screen> poolScreen_;
    // How many rows above the board's bottom the guideline sits on this shape by default.
    double guidelineRows_ = 0.5;
    bool allowParallelTiles_ = false;
    bool useElapsedSpeed_ = false;
    double lastFrameGapSeconds_ = 1.0 / 60.0;
    bool startListening_ = true;
};

} // namespace keyrush
