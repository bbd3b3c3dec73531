/*
 * Shows the result of a finished game and books it into the saved progress. Construction lays out
 * the whole screen with the best score known before this game; onEnter then books the game and
 * starts the star and count-up animations. When the count-up ends, showBooking presents what
 * booking_ holds, reports to the leaderboards and slides the button bar in, and the end of that
 * slide activates the input. Player data comes from the shared Store, PersistentData and AppData
 * instances, and leaving goes through env_. Separate flags keep booking, presenting and leaving to
 * one pass each.
 */
#include "game/results/GameOverScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/NumberTween.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Instrument.hpp"
#include "game/config/Price.hpp"
#include "game/config/UISounds.hpp"
#include "game/music/Song.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/results/ResultsArt.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/RichText.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/KeyCodes.hpp"

#include <algorithm>
#include <cmath>

HALCYON_REGISTER_CLASS(keyrush::GameOverScreen, "keyrush.display.screens::GameOverScreen")

namespace keyrush {

namespace {

using A = halcyon::Animations;

// Stands in when the screen is made outside an application that leads anywhere.
class QuietResults final : public ResultsEnvironment {
public:
    void onGameOpen() override {}
    void openHomeScreen() override {}
};

// Gives null when no Core exists or when its game does not implement ResultsEnvironment; the
// default constructor then falls back to QuietResults.
ResultsEnvironment* environmentOfGame() {
    if (!halcyon::Core::exists()) {
        return nullptr;
    }
    return dynamic_cast<ResultsEnvironment*>(halcyon::Core::getInstance().game());
}

// The look of the alert icon that shows the reward picture.
constexpr int kRewardIconLook = 3;

} // namespace

GameOverScreen::GameOverScreen()
    : env_(environmentOfGame()) {
    if (env_ == nullptr) {
        // env_ is a plain pointer, so ownEnvironment_ keeps the fallback alive as long as the
        // screen.
        ownEnvironment_ = std::make_unique<QuietResults>();
        env_ = ownEnvironment_.get();
    }
    build();
}

GameOverScreen::GameOverScreen(ResultsEnvironment& environment)
    : env_(&environment) {
    build();
}

GameOverScreen::~GameOverScreen() = default;

// Needs the screen to be held by a shared_ptr already, so it cannot be called from the
// constructors or build. Delayed callbacks lock the result and do nothing once the screen is gone.
std::weak_ptr<GameOverScreen> GameOverScreen::weakSelf() {
    return std::static_pointer_cast<GameOverScreen>(shared_from_this());
}

double GameOverScreen::starLightTime(int index, int stars) {
    if (stars <= 0) {
        return 0.0;
    }
    // Several stars spread evenly, the last lighting at STARS_LIT_AFTER: three stars light at one,
    // two and three thirds of it. A single star lights at half that time rather than at the end.
    const double step = stars == 1 ? STARS_LIT_AFTER / 2.0 : STARS_LIT_AFTER / stars;
    return (index + 1) * step;
}

double GameOverScreen::countUpDuration(int score) {
    // One unit of time per 1000 points, whatever the sign, then held between the two limits: 2500
    // points ask for 2.5.
    return std::clamp(std::fabs(static_cast<double>(score)) / 1000.0, COUNT_UP_MIN, COUNT_UP_MAX);
}

std::string GameOverScreen::shareText(int score, const std::string& songName, const std::string& hashtag) {
    return "I've just scored " + std::to_string(score) + " on " + songName + ". Can you beat me? " + hashtag;
}

// The title is put in capitals before it is escaped, so the change of case cannot alter the
// escapes. The instrument name keeps its own case.
std::string GameOverScreen::unlockMessage(const std::string& songName, const std::string& color,
                                          const std::optional<std::string>& instrumentName) {
    // Names come from the configuration: escaped, they can neither recolour nor break the alert.
    std::string message = "YOU HAVE UNLOCKED:\n<font color = '" + color + "'>" +
                          platform::RichText::escape(halcyon::AlertDialog::toUpper(songName)) + "</font>";
    message +=
        instrumentName ? " - " + platform::RichText::escape(*instrumentName) + " VERSION." : std::string(".");
    return message;
}

void GameOverScreen::playEffect(const char* path) {
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().soundEffects().play(path);
    }
}

void GameOverScreen::build() {
    const auto& store = Store::getInstance();
    auto& progress = PersistentData::getInstance();
    const auto& appData = AppData::getInstance();

    // The status of the selected song with the selected instrument.
    instrumentId_ = progress.selectedInstrumentId();
    if (store.selectedSong()) {
        songTitle_ = store.selectedSong()->name;
        status_ = progress.getSongStatus(songTitle_, instrumentId_);
    }
    // Copied as a number before the game is booked, since status_ points to a shared object whose
    // best score can rise with the booking.
    previousBest_ = status_ ? status_->bestScore() : 0;

    // The layout fills the design area; on taller screens it is centred in the room the
    // top bar leaves.
    placeForViewPort();
    // Comes after placeForViewPort because the backdrop's position uses targetY, and before the
    // other children so that it lies behind them.
    addBackdrop();

    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.GameOverCard");
    card->setPosition(384.0 - card->contentBounds().width / 2.0, CARD_TOP - 40.0); // 40-unit shadow margin
    addChild(card);

    // Title.
    songName = std::make_shared<SongNamePlate>();
    songName->setName("songName");
    songName->setPosition(384.0, TITLE_Y);
    const std::string upperName = halcyon::AlertDialog::toUpper(songTitle_);
    // The number in front of the title is the status id, so in per-instrument mode it differs
    // between the instruments of one song.
    songName->setTitle(status_ ? std::to_string(status_->getID(appData)) + ". " + upperName : upperName);
    addChild(songName);

    // Score, best score, the badge hidden.
    scoreTxt =
        std::make_shared<platform::TextLabel>(ResultsArt::numbers(150, ResultsArt::INK, SCORE_WIDTH), "0");
    scoreTxt->setName("scoreTxt");
    scoreTxt->setPosition(384.0 - SCORE_WIDTH / 2.0, SCORE_TOP);
    scoreTxt->setMouseEnabled(false);
    addChild(scoreTxt);

    bestScoreBox = std::make_shared<BestScoreBox>();
    bestScoreBox->setName("bestScoreBox");
    bestScoreBox->setPosition(384.0, BEST_Y);
    bestScoreBox->bestScoreText->setText(std::to_string(previousBest_));
    bestScoreBox->newLabel->setVisible(false);
    addChild(bestScoreBox);

    dashedLine = std::make_shared<DashedLine>();
    dashedLine->setName("dashedLine");
    dashedLine->setPosition(384.0, DASHED_Y);
    addChild(dashedLine);

    // Every star unlit and dimmed, its sparkle stopped and hidden.
    starHud = std::make_shared<ResultStarHud>();
    starHud->setName("starHud");
    starHud->setPosition(384.0, STARS_Y);
    for (int i = 0; i < ResultStarHud::STARS; ++i) {
        const auto& star = starHud->star(i);
        star->gotoAndStop(ResultStar::LOOK_UNLIT);
        star->bright->stop();
        star->bright->setVisible(false);
        star->setAlpha(STAR_ALPHA);
    }
    addChild(starHud);

    // The buttons, in the order menu, play, share; their bar waits below its place.
    bottomHud = std::make_shared<ResultButtonBar>();
    bottomHud->setName("bottomHud");
    bottomHud->setPosition(384.0, BAR_Y + BAR_DROP);
    addChild(bottomHud);
    uiSelectionController->append(bottomHud->menuBtn);
    uiSelectionController->append(bottomHud->playBtn);
    uiSelectionController->append(bottomHud->shareBtn);
}

void GameOverScreen::placeForViewPort() {
    const auto& viewPort = halcyon::ViewPort::getInstance();
    // Moves the screen up by half of both heights together: an extra height of 200 and an offset
    // of 40 give -120.
    targetY = -(viewPort.getExtraHeight() + viewPort.getOffsetHeight()) / 2.0;
    setY(targetY);
}

void GameOverScreen::relayout() {
    placeForViewPort();
    if (backdrop_) {
        // The position among the children is read before the removal, because addBackdrop appends
        // the new bitmap on top of the card; setChildIndex then puts it back behind. No new
        // backdrop appears if the menus draw their own by now.
        const int index = getChildIndex(backdrop_);
        removeChild(backdrop_.get());
        backdrop_.reset();
        addBackdrop();
        if (backdrop_ && index >= 0) {
            setChildIndex(backdrop_, index);
        }
    }
}

void GameOverScreen::addBackdrop() {
    // The menus' own background, once there is one, draws behind every menu screen.
    if (halcyon::StageUIController::getInstance().getBackgroundClass()) {
        return;
    }
    const auto& viewPort = halcyon::ViewPort::getInstance();
    auto backdrop = std::make_shared<platform::Bitmap>("keyrush.display.ui.GameOverBackdrop");
    const auto bounds = backdrop->contentBounds();
    if (bounds.height <= 0.0) {
        return;
    }
    // Scaled alike both ways (its circles stay round) to cover the whole screen, centred.
    const double scale = std::max({1.0, (viewPort.getScreenHeight() + 2.0) / bounds.height,
                                   (viewPort.getScreenWidth() + 2.0) / bounds.width});
    // The 2 spare units leave an overhang of 1 at each edge. For art of 768 x 1024 on a 768 x 1278
    // screen the height decides: 1280 / 1024 = 1.25, so the bitmap is 960 wide and starts at x =
    // -96.
    backdrop->setScale(scale);
    // Subtracting targetY turns the screen's top edge into this object's own coordinates, which
    // placeForViewPort has shifted.
    backdrop->setPosition((768.0 - bounds.width * scale) / 2.0, viewPort.getScreenTop() - targetY - 1.0);
    addChild(backdrop);
    backdrop_ = backdrop;
}

// Runs on a built screen and must book before it starts anything: showBooking reads booking_,
// which bookGame fills.
void GameOverScreen::onEnter() {
    // The buttons wait for the count-up (see slideButtonBarIn): no activation here.
    auto& store = Store::getInstance();
    auto self = weakSelf();

    // The game goes into the saved record at once, in one write; the count-up, the stars and
    // the pay-out that follow only show what is already booked.
    bookGame();

    // Stars.
    const int stars = std::clamp(store.gameStars, 0, ResultStarHud::STARS);
    for (int i = 0; i < stars; ++i) {
        A::engine()
            .sequence(std::static_pointer_cast<platform::DisplayObject>(starHud->star(i)))
            .wait(starLightTime(i, stars))
            .call([self, i] {
                if (auto s = self.lock()) {
                    s->lightStar(i);
                }
            })
            .start();
    }

    // Started last: a score beyond the counter's limit is shown at once.
    scoreTween_ = std::make_shared<halcyon::NumberTween>(scoreTxt, 0.0, static_cast<double>(store.gameScore),
                                                         COUNT_UP_MIN, COUNT_UP_MAX);
    scoreTween_->setSoundEffect(UISounds::PING);
    scoreTween_->setCallbacks([self] {
        if (auto s = self.lock()) {
            s->showBooking();
        }
    });
    scoreTween_->start();
}

void GameOverScreen::lightStar(int index) {
    const auto& star = starHud->star(index);
    star->gotoAndStop(ResultStar::LOOK_LIT);
    star->bright->playOnce();
    platform::TweenOptions pop;
    pop.ease = platform::Ease::BackOut;
    A::engine().from(std::static_pointer_cast<platform::DisplayObject>(star), STAR_POP_TIME,
                     {{A::scaleX(), STAR_POP_SCALE}, {A::scaleY(), STAR_POP_SCALE}}, std::move(pop));
    playEffect(UISounds::NEW_STAR);
}

// Fills booking_ in two halves: what this game brought before the batch, and the totals after it,
// so that those already include the pay-out.
void GameOverScreen::bookGame() {
    if (bookedInRecord_) {
        return;
    }
    bookedInRecord_ = true;
    const auto& store = Store::getInstance();
    auto& progress = PersistentData::getInstance();
    const int score = store.gameScore;
    const int stars = std::clamp(store.gameStars, 0, ResultStarHud::STARS);

    booking_ = GameBooking{};
    booking_.score = score;
    booking_.stars = stars;
    booking_.coins = store.gameCoins;
    // Strictly greater: with a previous best of 1200, a score of 1200 is no new best and 1201 is.
    // Without a status there is none, and showNewBest relies on that.
    booking_.newBest = status_ && score > previousBest_;
    {
        // One write: the recovery copy goes with the booking, so a stop at any moment leaves
        // the game booked exactly once (or, before this, still recoverable).
        const PersistentData::Batch together(progress);
        progress.clearGameRecoveryData();
        // A game without points is not counted, though its coins are still booked below.
        if (score > 0) {
            progress.setTotalGamesPlayed(progress.totalGamesPlayed() + 1);
        }
        // The notes earned equal the score.
        progress.earnCoins(store.gameCoins);
        progress.earnNotes(score);
        if (status_) {
            progress.setSongStatus(score, stars, songTitle_, instrumentId_);
        }
        // Has to follow setSongStatus: the stars just recorded belong to the sum that pays for the
        // next song.
        unlockByStars();
    }
    booking_.bestScore = status_ ? status_->bestScore() : 0;
    booking_.songStars = status_ ? status_->stars() : 0;
    booking_.playerCoins = progress.playerCoins();
    booking_.playerNotes = progress.playerNotes();
    booking_.totalStars = progress.getAmountOfUnlockedStars();
    booking_.totalGamesPlayed = progress.totalGamesPlayed();
}

void GameOverScreen::showBooking() {
    if (bookingShown_) {
        return;
    }
    bookingShown_ = true;
    auto& store = Store::getInstance();
    const auto& appData = AppData::getInstance();
    const int score = booking_.score;

    playEffect(UISounds::DROP);
    // A new best never counts towards interstitials.
    if (booking_.newBest) {
        showNewBest(score);
    } else if (score > 0) {
        // Needs points: a zero score leaves the interstitial count alone and gets only the drop
        // sound.
        playEffect(UISounds::SUCCESS_LIGHT);
        auto& ads = halcyon::AdManager::getInstance();
        ads.cacheInterstitial();
        ads.cacheRewardedVideo();
        store.setInterstitialCount(store.interstitialCount() - 1);
    }
    store.countGameForFreeCoins(score);
    slideButtonBarIn();
    // The unlock was booked with the game; its alert comes now.
    if (unlocked_) {
        announceUnlock(unlocked_->songName, unlocked_->instrumentName);
    }
    // 4, 5. The pay-out is booked: the counters count up to it.
    topBar->updateAllValues(true);
    if (const auto board = appData.getTotalStarsLeaderboardId()) {
        halcyon::Leaderboards::getInstance().submitScore(*board, booking_.totalStars);
    }
    env_->onGameBooked(booking_);
}

// Called only for booking_.newBest, which needs a status, so status_ is used without a check. The
// board is chosen by the status id, and with no board configured for it nothing is submitted.
void GameOverScreen::showNewBest(int score) {
    bestScoreBox->bestScoreText->setText(std::to_string(score));
    const auto& badge = bestScoreBox->newLabel;
    badge->setVisible(true);
    platform::TweenOptions bounce;
    bounce.ease = platform::Ease::BounceOut;
    A::engine().from(std::static_pointer_cast<platform::DisplayObject>(badge), BADGE_TIME,
                     {{A::scaleX(), BADGE_SCALE}, {A::scaleY(), BADGE_SCALE}}, std::move(bounce));
    playEffect(UISounds::NEW_BEST);
    const auto& appData = AppData::getInstance();
    if (const auto board = appData.getSongLeaderboardId(status_->getID(appData))) {
        halcyon::Leaderboards::getInstance().submitScore(*board, score);
    }
}

// The target is relative to the bar's present height, so a second call would lift it above its
// place; bookingShown_ limits it to one. Activation waits for onComplete, which keeps the buttons
// out of use while they move.
void GameOverScreen::slideButtonBarIn() {
    auto self = weakSelf();
    platform::TweenOptions slide;
    slide.delay = BAR_SLIDE_DELAY;
    slide.ease = platform::Ease::BounceOut;
    slide.onComplete = [self] {
        if (auto s = self.lock()) {
            s->activate();
        }
    };
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(bottomHud), BAR_SLIDE_TIME,
                   {{A::y(), bottomHud->y() - BAR_DROP}}, std::move(slide));
}

std::optional<Instrument> GameOverScreen::instrumentOf(const SongStatus& status) const {
    const auto& appData = AppData::getInstance();
    if (status.instrumentId) {
        return appData.findInstrumentById(*status.instrumentId);
    }
    // One status per song: every instrument gives the song's single price.
    if (appData.instruments.empty()) {
        return std::nullopt;
    }
    return appData.instruments.front();
}

// Walks the statuses in their stored order and takes the first locked song whose star price fits
// the sum. With 20 stars and locked songs at 25 and 18, the 25 is passed over and the 18 opens.
// Stars act as a threshold: nothing is deducted here.
void GameOverScreen::unlockByStars() {
    auto& progress = PersistentData::getInstance();
    const auto& appData = AppData::getInstance();
    const int starSum = progress.getAmountOfUnlockedStars();
    for (const auto& status : progress.getArrayfiedSongStatuses()) {
        if (status->unlocked) {
            continue;
        }
        const auto song = appData.findSongByName(status->songName);
        const auto instrument = instrumentOf(*status);
        if (!song || !instrument) {
            continue;
        }
        const auto price = song->getPrice(*instrument);
        if (!price || price->currency != Price::CURRENCY_TYPE_STAR || price->value > starSum) {
            continue;
        }
        // An empty id stands for a status without an instrument, matching the key PersistentData
        // uses for one status per song.
        progress.unlockSong(status->songName, status->instrumentId.value_or(""));
        booking_.unlockedSong = song->name;
        // In per-song mode the instrument only served to look up the price, so its name stays out
        // of the alert.
        unlocked_ = Unlock{song->name, appData.shouldGenerateSongsForEachInstrument
                                           ? std::optional<std::string>(instrument->name)
                                           : std::nullopt};
        // One song a game; the next affordable one waits for a later game or the song list.
        return;
    }
}

// The callback holds the finished message by value and nothing of the screen, and the dialog goes
// to StageUIController, not among this screen's children.
void GameOverScreen::announceUnlock(const std::string& name,
                                    const std::optional<std::string>& instrumentName) {
    const std::string message =
        unlockMessage(name, AppData::getInstance().specialColorHighlight, instrumentName);
    A::engine()
        .sequence(std::static_pointer_cast<platform::DisplayObject>(shared_from_this()))
        .wait(UNLOCK_ALERT_DELAY)
        .call([message] {
            playEffect(UISounds::APPLAUSE);
            auto dialog = std::make_shared<halcyon::AlertDialog>();
            dialog->setup("NEW SONG!", message, std::make_shared<halcyon::AlertIcon>(), kRewardIconLook);
            halcyon::StageUIController::getInstance().addComponent(dialog);
        })
        .start();
}

void GameOverScreen::activate() {
    UIBaseScreen::activate();
    // The key listener is added on activation rather than in build, so it is not in place while
    // the score still counts up.
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        auto self = std::static_pointer_cast<GameOverScreen>(shared_from_this());
        halcyon::EventManager::getInstance().addEventListener(
            stage, halcyon::Event::KEY_DOWN, halcyon::EventCallback::bind(self, &GameOverScreen::onKeyDown),
            self);
    }
}

// Enter and Space go through onButtonSelect like a tap on play, so the leaving_ guard covers them
// as well.
void GameOverScreen::onKeyDown(halcyon::Event& event) {
    if (isActive &&
        (event.keyCode == platform::KeyCodes::ENTER || event.keyCode == platform::KeyCodes::SPACE)) {
        onButtonSelect(bottomHud->playBtn);
    }
}

void GameOverScreen::onButtonSelect(const Element& element) {
    const bool own =
        element == bottomHud->menuBtn || element == bottomHud->playBtn || element == bottomHud->shareBtn;
    if (!own) {
        UIBaseScreen::onButtonSelect(element);
        return;
    }
    // The first way out taken is the only one: a second tap while leaving does nothing.
    if (leaving_) {
        return;
    }
    playEffect(UISounds::BUTTON_CLICK);
    auto& store = Store::getInstance();
    // Sharing does not set leaving_: the player stays here and can share again or take one of the
    // exits.
    if (element == bottomHud->shareBtn) {
        const auto& appData = AppData::getInstance();
        halcyon::SocialBridge::getInstance().share(shareText(store.gameScore, songTitle_, appData.hashtag));
        return;
    }
    leaving_ = true;
    // Play needs a tile sequence in the Store; without one it leads home, as the menu button does.
    if (element == bottomHud->playBtn && store.tileSequence()) {
        env_->onGameOpen();
    } else {
        env_->openHomeScreen();
    }
}

} // namespace keyrush
