#pragma once

#include "framework/display/prototypes/Screen.hpp"
#include "game/music/TileSequenceController.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/play/TileHost.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Event.hpp"
#include "platform/display/Listener.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace halcyon {
class RoundButton;
struct FrameEvent;
} // namespace halcyon

namespace keyrush {

class BonusTile;
class CoinBox;
class NativeAudioCache;
class ScoreDisplay;
class SongInfoHud;
class SpecialTile;
class StarHud;
class StartTile;
class Tile;
class TilePool;
class TileSequence;
class Song;

// The game: the selected song's tiles scroll over four lanes, pressed tiles sound their notes
// at the guideline, every completed pass is followed by a bonus stage and a faster replay.
class PianoScreen : public halcyon::Screen, public TileHost {
public:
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
    void setEnabled(bool on);
    void pauseGame();
    void onStartClick(platform::Event& event);
    // What a tap on the start tile does.
    void startGame();
    // The start tile is still waiting for its tap.
    [[nodiscard]] bool isWaitingForStart() const { return startListening_ && !displayingTiles.empty(); }
    // Touch handlers; the player's screen gives them their meaning.
    virtual void onTouchBegin(platform::Event& /*event*/) {}
    virtual void onTouchEnd(platform::Event& /*event*/) {}
    void update(const halcyon::FrameEvent& event);
    // One frame of the loop (what the frame task runs).
    void step();

    [[nodiscard]] static int getLaneFromCoordX(double x);
    void putTileOnLane(platform::DisplayObject& tile, int lane);
    void putTileOnTick(Tile& tile) const;
    void initAllDisplayingTiles(bool onlyUnpressed = false);
    void speedUp();
    [[nodiscard]] int getRandomLane();
    [[nodiscard]] int getDoubleTileLane(int lastLane);
    [[nodiscard]] bool isScreenFilled() const;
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
    [[nodiscard]] bool allowParallelTiles() const override { return ALLOW_PARALLEL_TILES; }
    void onNoteDidPlay(const Note& note, double rowY, double rowTick) override;
    void onLongTileComplete(Tile& tile) override;

    // Scoring, stars, bonus stage, failure and revival.
    void _onTilePress(const std::shared_ptr<Tile>& tile, int touch, bool byTolerance = false);
    void _onTileRelease(int touch, bool byTolerance = false);
    void onScoreGot(int points);
    void _onBonusTilePress(const std::shared_ptr<BonusTile>& tile);
    void earnStar();
    void updateStarHud();
    void onSongCompleted();
    void onWrongTile(const std::shared_ptr<Tile>& tile, int lane);
    void onTileMissed();
    // The player took the revival offer: the rewarded video is shown.
    void acceptRevival();
    void onVideoWatched();
    void onGameLost();
    void chooseNextTile();
    // The tile hit test of the touch rules (also used for the start tile and the revival).
    [[nodiscard]] bool _checkCollisionWithTile(const platform::DisplayObject& tile, double height, double x,
                                               double y) const;
    [[nodiscard]] bool _checkCollisionWithBonusTile(const BonusTile& tile, double x, double y) const;
    [[nodiscard]] bool _checkCollisionWithUIObject(const platform::DisplayObject& object, double x,
                                                   double y) const;

    [[nodiscard]] static std::shared_ptr<Tile> asTile(const std::shared_ptr<platform::DisplayObject>& e);
    [[nodiscard]] double elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const;

    // State (read by the touch rules and the tests).
    std::vector<std::shared_ptr<platform::DisplayObject>> displayingTiles;
    std::vector<std::shared_ptr<Tile>> pendingTiles;
    std::shared_ptr<Tile> nextTile;
    std::vector<std::shared_ptr<BonusTile>> bonusTiles;
    // Coin tiles that left the screen, hidden, for the next bonus stage.
    std::vector<std::shared_ptr<BonusTile>> spareBonusTiles;
    std::unique_ptr<TileSequenceController> tileSequenceController;
    std::shared_ptr<NativeAudioCache> nativeAudioCache;
    double renderedTicks = 0.0;
    double bottomTick = -2.0;
    double dy = 0.0;
    // `dy` when every tile was last put on its tick (start, speed-up, revival).
    double dyAtPlacement_ = 0.0;
    double tileSpeed = 0.0;
    double elapsedSpeed = 0.0;
    double lastTime = -1.0;
    double currentTempo = 0.0;
    double guidelineY_ = 0.0;
    int lastDraftedLane = -1;
    int lastDraftedBrotherLane = -1;
    int leftCount = 0;
    int rightCount = 0;
    int instanceCount = 0;
    double maxDifference = 85.0;
    bool isEnabled = false;
    bool isBonusStage = false;
    bool canRevive = false;
    int revives = 0;
    int speedUps = 0;
    int amountOfBonusTiles = 0;
    bool songCompleted = false;
    bool isSpedUp = false;
    bool isWaitingForRevivalTouch = false;
    std::string platformId;

    // Display elements.
    std::shared_ptr<platform::Bitmap> background;
    std::shared_ptr<platform::Container> interfaceLayer;
    std::shared_ptr<ScoreDisplay> scoreDisplay;
    std::shared_ptr<StarHud> starHud;
    std::shared_ptr<platform::Container> fasterLabel;
    std::shared_ptr<halcyon::RoundButton> pauseButton;
    std::shared_ptr<CoinBox> coinBox;
    std::shared_ptr<SongInfoHud> songInfoHud;
    std::shared_ptr<platform::Container> wrongHighlight;
    std::shared_ptr<StartTile> startTile;

    [[nodiscard]] GameEnvironment& environment() const { return *env_; }
    void resetGuideline();
    void moveBelowInterface(const std::shared_ptr<platform::DisplayObject>& object);

protected:
    // The screen's own reference for delayed actions.
    [[nodiscard]] std::weak_ptr<PianoScreen> weakSelf();
    virtual void onRevivalTouch(platform::Event& event);
    // A touch while waiting to go on after a revival: one on the next tile (or its brother)
    // presses it with `touch` and starts the loop again.
    void revivalTouch(double x, double y, int touch);
    // Lets the player's screen drop its touch state when a game fails.
    virtual void onFailure() {}

    bool shouldAutoPlay_ = false;
    bool shouldDisplayScore_ = false;
    bool shouldSpeedUp_ = false;

private:
    void build();
    void buildBackground();
    void buildInterface();
    void stepOldestElement();
    void stepBonusTiles();
    void stepAutoPlay();
    void initBonusStage();
    void setOutBonusTiles();
    void placeBonusTile(const std::shared_ptr<BonusTile>& tile, double bottomY);
    void releaseHeldTiles();
    void markFailure(const std::shared_ptr<platform::DisplayObject>& element, int lane);
    void offerRevival();
    void resetToCurrentTile();
    void fillRows();
    void playEffect(const char* path) const;
    void registerInput();
    void removeStartListeners();

    std::unique_ptr<GameEnvironment> ownEnvironment_;
    GameEnvironment* env_ = nullptr;
    std::shared_ptr<TileSequence> sequence_;
    std::shared_ptr<Song> song_;
    std::optional<platform::Listener> revivalListener_;
    double lastFrameGapSeconds_ = 1.0 / 60.0;
    bool startListening_ = true;
    int autoPlayedTiles_ = 0;
};

} // namespace keyrush
