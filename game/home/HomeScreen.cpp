/*
 * Runs the home page: a header with record, title and play button above four rows, all on one page
 * that can be dragged between a top and a bottom resting place. While the screen is active, stage
 * pointer events move the page, and a frame task derives the header's fade, turn and sinking from
 * the page's position alone. Button selections go from the selection controller to the action for
 * that row, or start the song through the environment. Construction lays everything out once;
 * activate() and deactivate() add and remove the same handlers.
 */
#include "game/home/HomeScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/InfoDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/home/HomeArt.hpp"
#include "game/home/HomePlayButton.hpp"
#include "game/home/HomeScreenListItem.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/songlist/ShortButton.hpp"
#include "game/songplayer/Disco.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Picture.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Snapshot.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <typeindex>

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::HomeScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::HomeScreen")

namespace keyrush {

// Shared by all home screens of the run, so the opening fade and the version check happen on the
// first entry only.
bool HomeScreen::didSet = false;

namespace {

using A = halcyon::Animations;

// Stands in when the screen is made outside an application that leads anywhere.
class QuietHome final : public HomeEnvironment {
public:
    void onGameOpen() override {}
    void openSongPlayer() override {}
};

HomeEnvironment* environmentOfGame() {
    if (!halcyon::Core::exists()) {
        return nullptr;
    }
    return dynamic_cast<HomeEnvironment*>(halcyon::Core::getInstance().game());
}

void playEffect(const char* path) {
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().soundEffects().play(path);
    }
}

// The hook may be unset, in which case no note sounds.
void playMenuNote() {
    if (auto& note = MenuBarLinks::getInstance().playMenuNote) {
        note();
    }
}

std::string upperCase(std::string text) {
    // Works byte by byte. The unsigned char parameter is needed because std::toupper is undefined
    // for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Places on the page before relayout() lifts them by the extra height of tall screens.
constexpr double kDiscoY = 292.0;
constexpr double kTitleTop = 462.0;
constexpr double kPlayY = 638.0;
constexpr double kRowLeft = 24.0;

} // namespace

HomeScreen::HomeScreen()
    : env_(environmentOfGame()) {
    if (env_ == nullptr) {
        ownEnvironment_ = std::make_unique<QuietHome>();
        env_ = ownEnvironment_.get();
    }
    build();
}

// Only the address is kept: the environment must outlive the screen.
HomeScreen::HomeScreen(HomeEnvironment& environment)
    : env_(&environment) {
    build();
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::build() {
    // Menu screens install the background by its registered name; made here directly as well,
    // which keeps the class (and its registration) in every program that has the home screen.
    auto& overlays = halcyon::StageUIController::getInstance();
    // Comparing the type first avoids installing a second background when another menu screen has
    // already put this one up.
    if (overlays.getBackgroundClass() != std::type_index(typeid(AnimatedBackground))) {
        overlays.addBackground(std::make_shared<AnimatedBackground>());
    }
    addBottomBar();
    bottomBar->setTargetTab(bottomBar->homeButton);

    page = std::make_shared<platform::Container>();
    page->setName("page");
    addChild(page);
    item1 = std::make_shared<HomeScreenListItem>();
    item2 = std::make_shared<HomeScreenListItem>();
    item3 = std::make_shared<HomeScreenListItem>();
    item4 = std::make_shared<HomeScreenListItem>();
    items = {item1, item2, item3, item4};
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setName("item" + std::to_string(i + 1));
        items[i]->setPosition(kRowLeft, ROW_TOP + ROW_PITCH * static_cast<double>(i));
        page->addChild(items[i]);
    }
    // How far the page can scroll. It is zero when the whole page fits the view, and then both
    // resting places are y = 0.
    yOverlap = std::max(0.0, PAGE_HEIGHT - VIEW_HEIGHT);

    // The rows must exist by now, because the header step also registers their buttons for
    // selection.
    setUpHeader();

    item1->setAsFreeCoinsBox();
    item2->setAsMusicPlayerBox();
    item3->setAsTweetBox();
    item4->setAsGameCenterBox();

    renderTitle();

    // Resting heights from which onFrame() computes the sinking. They are read before relayout(),
    // which shifts them together with the page's children.
    playButtonYPosition = playButton->y();
    songTextYPosition = songNameBitmap->y();
    relayout();
}

// Moves the children by the change since the last call, so repeating it is harmless: an extra
// height of 100 lifts them by 100, a second call with 100 by nothing, and a later 60 lowers them
// by 40. The two resting heights must follow, or the next frame would put the play button and
// title back at their old places.
void HomeScreen::relayout() {
    // Tall screens show more above y = 0: the page starts at the screen's top edge.
    const double extra = halcyon::ViewPort::getInstance().getExtraHeight();
    const double rise = extra - placedForExtra_;
    placedForExtra_ = extra;
    for (const auto& child : page->children()) {
        child->setY(child->y() - rise);
    }
    playButtonYPosition -= rise;
    songTextYPosition -= rise;
}

// Tries the player's saved choice, then the configured start song, then the first song in the
// list. The result is null when the list is empty and neither name is found, so callers check it.
std::shared_ptr<Song> HomeScreen::selectedSong() const {
    const auto& appData = AppData::getInstance();
    auto song = appData.findSongByName(PersistentData::getInstance().selectedSongName());
    if (!song) {
        song = appData.findSongByName(appData.startSong);
    }
    if (!song && !appData.songs.empty()) {
        song = appData.songs.front();
    }
    return song;
}

void HomeScreen::setUpHeader() {
    const auto& appData = AppData::getInstance();
    const auto& progress = PersistentData::getInstance();
    const auto song = selectedSong();

    disco = std::make_shared<Disco>();
    disco->setName("disco");
    disco->setPosition(384.0, kDiscoY);
    page->addChild(disco);

    if (song) {
        disco->setAlbum(song->albumId);
        const auto status = progress.getSongStatus(song->name, progress.selectedInstrumentId());
        // A song with status id 12 and the name "Ode" gives "12. ODE"; without a status the number
        // is left out.
        const std::string number = status ? std::to_string(status->getID(appData)) + ". " : std::string();
        titleText_ = number + upperCase(song->name);
    }

    songName = std::make_shared<platform::Container>();
    songName->setName("songName");
    songName->setPosition(0.0, kTitleTop);
    auto style =
        platform::TextStyle::boldCentred(HomeArt::DISPLAY_FACE, 40.0, HomeArt::INK, TITLE_WIDTH - 40.0);
    style.wrap = true;
    // A soft white glow around the letters, a light bevel on them, then the letters.
    constexpr double glow = 3.0;
    // Eight faint copies at 45 degree steps, each 3 units from the place of the real letters at
    // (20, 28), overlap into the glow.
    for (int i = 0; i < 8; ++i) {
        const double angle = static_cast<double>(i) * 3.14159265358979 / 4.0;
        auto halo = std::make_shared<platform::TextLabel>(style, titleText_);
        halo->setColor(HomeArt::WHITE);
        halo->setAlpha(0.45);
        halo->setPosition(20.0 + glow * std::cos(angle), 28.0 + glow * std::sin(angle));
        songName->addChild(halo);
    }
    // The dark copy lies 2 units below the letters and the white one 1.5 above. Children added
    // later are drawn on top, so the letters have to come last.
    auto shade = std::make_shared<platform::TextLabel>(style, titleText_);
    shade->setColor(0x1E1428);
    shade->setAlpha(0.25);
    shade->setPosition(20.0, 30.0);
    songName->addChild(shade);
    auto light = std::make_shared<platform::TextLabel>(style, titleText_);
    light->setColor(HomeArt::WHITE);
    light->setPosition(20.0, 26.5);
    songName->addChild(light);
    auto letters = std::make_shared<platform::TextLabel>(style, titleText_);
    letters->setName("songName");
    letters->setPosition(20.0, 28.0);
    songName->addChild(letters);
    page->addChild(songName);

    playButton = std::make_shared<HomePlayButton>();
    playButton->setName("playButton");
    playButton->setPosition(384.0, kPlayY);
    playButton->label->setText("PLAY NOW");
    playButton->gotoAndStop(1);
    page->addChild(playButton);

    // onButtonSelect() recognises these same objects by pointer.
    uiSelectionController->append(playButton);
    for (const auto& item : items) {
        uiSelectionController->append(item->btnOption);
    }
}

// Replaces the stack of eleven labels with a single picture, which is cheaper to move and fade on
// every frame. It can run only once per title, since it ends by releasing songName. The pixel size
// is the title's size times the display scale, and the picture is told that scale as well.
void HomeScreen::renderTitle() {
    // Drawn once, at the display's scale, into a transparent picture that takes its place.
    const double scale = platform::PictureLibrary::getInstance().displayScale();
    const int width = static_cast<int>(std::lround(TITLE_WIDTH * scale));
    const int height = static_cast<int>(std::lround(TITLE_HEIGHT * scale));
    auto pixels = platform::Snapshot::draw(*songName, width, height, platform::Affine::scaling(scale, scale),
                                           std::nullopt, platform::StageQuality::High, scale);
    songNameBitmap =
        std::make_shared<platform::Bitmap>(std::make_shared<platform::Picture>(std::move(pixels), scale));
    songNameBitmap->setName("songNameBitmap");
    songNameBitmap->setSmoothing(true);
    songNameBitmap->setPosition(songName->x(), songName->y());
    // Inserted at the old title's index before that one is removed, which keeps its place in the
    // drawing order.
    page->addChildAt(songNameBitmap, page->getChildIndex(songName));
    page->removeChild(songName);
    songName.reset();
}

// The first entry of the run fades the page in and checks the version; every entry asks for the
// server's date, without which claimDailyReward() grants nothing.
void HomeScreen::onEnter() {
    if (!didSet) {
        page->setAlpha(0.0);
        A::engine().to<platform::DisplayObject>(page, FADE_IN_TIME, {{A::alpha(), 1.0}});
        didSet = true;
        playEffect(UISounds::HIGHLIGHT);
        checkVersion();
    }
    halcyon::ServerDate::getInstance().fetch();
    UIBaseScreen::onEnter();
}

// Shows the release notes when the stored version is older than the running one. The new number is
// stored before the notes are looked at, so a version without notes counts as seen too, and a
// later check of the same version stops at the first test.
void HomeScreen::checkVersion() {
    auto& progress = PersistentData::getInstance();
    const auto& appData = AppData::getInstance();
    if (progress.versionNumber() >= appData.versionNumber) {
        return;
    }
    progress.setVersionNumber(appData.versionNumber);
    // A single space counts as no notes.
    if (appData.releaseNotes.empty() || appData.releaseNotes == " ") {
        return;
    }
    auto dialog = std::make_shared<halcyon::InfoDialog>();
    dialog->setup("UPDATE (" + appData.versionCode + ")", appData.releaseNotes);
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

// Needs the screen to be held by a shared pointer, so it cannot be called from a constructor.
// Without a stage only the frame task is added, and the page does not react to dragging.
void HomeScreen::activate() {
    auto self = std::static_pointer_cast<HomeScreen>(shared_from_this());
    // The page's own handlers and frame task come before the controller's.
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        auto& events = halcyon::EventManager::getInstance();
        events.addEventListener(stage, halcyon::Event::MOUSE_DOWN,
                                halcyon::EventCallback::bind(self, &HomeScreen::onPagePress), self);
        events.addEventListener(stage, halcyon::Event::MOUSE_MOVE,
                                halcyon::EventCallback::bind(self, &HomeScreen::onPageMove), self);
        events.addEventListener(stage, halcyon::Event::MOUSE_UP,
                                halcyon::EventCallback::bind(self, &HomeScreen::onPageRelease), self);
    }
    halcyon::Updater::getInstance().addTask(halcyon::TaskFunc::bind(self, &HomeScreen::onFrame), self);
    UIBaseScreen::activate();
}

// Undoes activate(): each binding names the same object and method as the one added there, and the
// two lists have to stay in step.
void HomeScreen::deactivate() {
    auto self = std::static_pointer_cast<HomeScreen>(shared_from_this());
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        auto& events = halcyon::EventManager::getInstance();
        events.removeEventListener(stage, halcyon::Event::MOUSE_DOWN,
                                   halcyon::EventCallback::bind(self, &HomeScreen::onPagePress));
        events.removeEventListener(stage, halcyon::Event::MOUSE_MOVE,
                                   halcyon::EventCallback::bind(self, &HomeScreen::onPageMove));
        events.removeEventListener(stage, halcyon::Event::MOUSE_UP,
                                   halcyon::EventCallback::bind(self, &HomeScreen::onPageRelease));
    }
    halcyon::Updater::getInstance().removeTask(halcyon::TaskFunc::bind(self, &HomeScreen::onFrame), self);
    // The release that would end a drag no longer arrives once the handlers are gone. A flag left
    // set would make onPagePress() ignore every press after the next activation.
    isScrolling = false;
    UIBaseScreen::deactivate();
}

// Falls back to 0.0 without a timer scheduler.
double HomeScreen::nowSeconds() const {
    const auto* timers = halcyon::Core::getInstance().timers();
    return timers != nullptr ? static_cast<double>(timers->nowMs()) / 1000.0 : 0.0;
}

void HomeScreen::onPagePress(halcyon::Event& event) {
    if (isScrolling) {
        return;
    }
    iniY = page->y();
    // Stopping the tweens may cut the opening fade short, so the page is made fully opaque here.
    // It also halts a running snap, letting the finger catch the page midway.
    page->setAlpha(1.0);
    A::stop(page);
    // Keeps the grabbed point under the finger: a press at 500 with the page at -100 stores 600,
    // and a move to 450 then asks for -150.
    yOffset = event.stageY - page->y();
    y1 = y2 = page->y();
    t1 = t2 = nowSeconds();
    isScrolling = true;
}

void HomeScreen::onPageMove(halcyon::Event& event) {
    if (!isScrolling) {
        return;
    }
    const double p = event.stageY - yOffset;
    double y = p;
    // Beyond either end the page follows at half speed. With an overlap of 200, a wanted 40
    // becomes 20 and a wanted -240 becomes -220; both formulas meet the normal movement exactly at
    // the ends, so the page does not jump there.
    if (p > 0.0) {
        y = p * 0.5;
    } else if (p < -yOverlap) {
        y = (p - yOverlap) * 0.5;
    }
    page->setY(y);
    y1 = y2;
    t1 = t2;
    y2 = y;
    t2 = nowSeconds();
}

// The page changes its resting place only after moving more than a third of the overlap away from
// the current one. With an overlap of 300, a page resting at the top goes to the bottom after
// moving -120 but returns after -80; from the bottom it takes more than +100.
void HomeScreen::onPageRelease(halcyon::Event& /*event*/) {
    if (!isScrolling) {
        return;
    }
    isScrolling = false;
    const double moved = page->y() - iniY;
    const double enough = yOverlap / 3.0;
    const bool away = lastPositionBottom ? moved > enough : moved < -enough;
    snapTo(away ? !lastPositionBottom : lastPositionBottom);
}

void HomeScreen::snapTo(bool bottom) {
    // Recorded before the movement ends, so a press that interrupts the snap is still judged
    // against the place the page was heading for.
    lastPositionBottom = bottom;
    A::engine().to<platform::DisplayObject>(page, SNAP_TIME, {{A::y(), bottom ? -yOverlap : 0.0}},
                                            platform::TweenOptions{.ease = platform::Ease::SineOut});
}

// Falls linearly from 1 at the top to 0 at the bottom: with an overlap of 300, a page at -150
// gives 0.5. The early return avoids dividing by zero when nothing scrolls, and the clamp absorbs
// dragging past the ends.
double HomeScreen::headerVisibility() const {
    if (yOverlap <= 0.0) {
        return 1.0;
    }
    return std::clamp((page->y() + yOverlap) / yOverlap, 0.0, 1.0);
}

// Sets every value afresh from the page's position, so drags and snaps look alike and no error
// builds up. At a visibility of 0.5 the record is turned 45 degrees at scale 1.25 and half
// transparent, while the title, fading with the square, is down to 0.25. Anything else that
// animates these properties must first remove this task, as play() does.
void HomeScreen::onFrame(const halcyon::FrameEvent& /*event*/) {
    const double k = headerVisibility();
    disco->setRotation(90.0 * (1.0 - k));
    disco->setAlpha(k);
    disco->setScale(1.0 + 0.5 * (1.0 - k));
    playButton->setY(playButtonYPosition + HEADER_SINK * (1.0 - k));
    playButton->setAlpha(k);
    songNameBitmap->setY(songTextYPosition + HEADER_SINK * (1.0 - k));
    songNameBitmap->setAlpha(k * k);
}

void HomeScreen::updateAllItems() {
    // Starts at the second row; the free coins row is set by setAsFreeCoinsBox() instead.
    for (std::size_t i = 1; i < items.size(); ++i) {
        items[i]->updateUI();
    }
}

void HomeScreen::onButtonSelect(const Element& element) {
    UIBaseScreen::onButtonSelect(element);
    // The play button fades as the page scrolls down, so the alpha limit stops a nearly invisible
    // one from starting a song.
    if (!element || element->alpha() < SELECTABLE_ALPHA) {
        return;
    }
    if (element == playButton) {
        play();
    } else if (element == item1->btnOption) {
        // The reward can be claimed only while the button has its promotional look; in any other
        // look a selection does nothing.
        if (item1->btnOption->frame() == ShortButton::PROMO) {
            claimDailyReward();
        }
    } else if (element == item2->btnOption) {
        selectSongPlayer();
    } else if (element == item3->btnOption) {
        share();
    } else if (element == item4->btnOption) {
        selectRanking();
    }
}

// Spins the record, then has the store select the song, and opens the game from the store's
// callback. With no song at all it does nothing and the screen stays active.
void HomeScreen::play() {
    const auto song = selectedSong();
    if (!song) {
        return;
    }
    playEffect(UISounds::SELECT);
    // Must come before the spin: the frame task would overwrite the record's rotation on every
    // frame, and the page would still react to dragging.
    deactivate();
    HomeEnvironment* env = env_;
    std::weak_ptr<HomeScreen> weak = std::static_pointer_cast<HomeScreen>(shared_from_this());
    A::engine().to<platform::DisplayObject>(disco, PLAY_SPIN_TIME,
                                            {{platform::prop::rotation<platform::DisplayObject>(), 720.0}},
                                            platform::TweenOptions{.onComplete = [weak, song, env] {
                                                if (weak.expired()) {
                                                    return;
                                                }
                                                // No instrument given: the selected one stays.
                                                Store::getInstance().selectSong(song, "", [weak, env] {
                                                    if (!weak.expired()) {
                                                        env->onGameOpen();
                                                    }
                                                });
                                            }});
}

void HomeScreen::claimDailyReward() {
    auto& progress = PersistentData::getInstance();
    const auto& appData = AppData::getInstance();
    const auto& date = halcyon::ServerDate::getInstance();
    // Without a server date there is nothing to stamp the claim with, so no reward is given and no
    // reminder is set.
    if (!date.date) {
        return;
    }
    progress.setLastBonusDate(halcyon::ServerDate::millisecondsOf(date.clone()));
    // The reminder is due after 86400 seconds, one day from the claim.
    halcyon::Notifications::getInstance().schedule(NOTIFICATION_ID_24_HOURS, 86400.0,
                                                   DAILY_BONUS_NOTIFICATION, appData.gameName, false);
    const Price& reward = appData.dailyBonus;
    if (reward.currency == Price::CURRENCY_TYPE_COIN) {
        progress.earnCoins(reward.value);
    } else if (reward.currency == Price::CURRENCY_TYPE_NOTE) {
        progress.earnNotes(reward.value);
    }
    // The balance may have changed, so the top bar and the song player row are brought up to date.
    topBar->updateAllValues(true);
    item2->updateUI();
    playEffect(UISounds::MENU_BONUS);
    item1->setAsFreeCoinsBox();
}

// The row's current look decides: the default look opens the player, the buying look leads to the
// video offer, and other looks do nothing.
void HomeScreen::selectSongPlayer() {
    const int look = item2->btnOption->frame();
    if (look == ShortButton::DEFAULT) {
        playMenuNote();
        env_->openSongPlayer();
        return;
    }
    if (look != ShortButton::BUY) {
        return;
    }
    auto& progress = PersistentData::getInstance();
    const auto item = AppData::getInstance().findItemById(HomeScreenListItem::SONG_PLAYER_ITEM);
    if (!item || !item->price.canPurchase(progress)) {
        return;
    }
    // Stored ahead of the dialog because the callback that starts the video carries no item of its
    // own.
    Store::getInstance().targetVideoCurrencyStatus =
        progress.getVideoCurrencyStatus(HomeScreenListItem::SONG_PLAYER_ITEM);
    playMenuNote();
    auto& ads = halcyon::AdManager::getInstance();
    ads.videoAdLocation = AdLocations::ITEM;
    // No dialog is offered unless a video is ready to play.
    if (!ads.hasCachedRewardedVideo()) {
        return;
    }
    const auto& appData = AppData::getInstance();
    const std::string message = "Watch a video to unlock \nthis item for <font color='" +
                                appData.specialColorHighlight + "'>free?</font>\n";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog->setup("Video", message, std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO)
        ->setCallbacks([] {
            auto& mediation = halcyon::AdManager::getInstance();
            mediation.showRewardedVideo();
            mediation.cacheRewardedVideo();
        });
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

void HomeScreen::selectRanking() {
    playMenuNote();
    auto& leaderboards = halcyon::Leaderboards::getInstance();
    // Only a signed-in player gets the leaderboards; others see the alert instead.
    if (leaderboards.signedIn) {
        leaderboards.showLeaderboards();
        return;
    }
    auto alert = std::make_shared<halcyon::AlertDialog>();
    alert->setup("Error", "It looks like you're not connected to Game Center. Try again later!",
                 std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    halcyon::StageUIController::getInstance().addComponent(alert);
}

// Puts the page back at the top at once before the share is launched. The tween is stopped first,
// since a running snap would pull the page away again, and the remembered resting place is
// corrected so that the next drag is measured from the top.
void HomeScreen::share() {
    A::stop(page);
    page->setY(0.0);
    lastPositionBottom = false;
    playMenuNote();
    const auto& appData = AppData::getInstance();
    const std::string text = "Play " + appData.gameName + " Edition " + appData.hashtag;
    // Holds its own copy of the text, because the delayed call runs after this method has
    // returned.
    const auto launch = [text] {
        halcyon::SocialBridge::getInstance().launchTwitter(text);
    };
    auto* timers = halcyon::Core::getInstance().timers();
    // With no scheduler to wait on, the share is launched immediately.
    if (timers == nullptr) {
        launch();
        return;
    }
    timers->callLater(static_cast<std::int64_t>(SHARE_DELAY_MS),
                      std::static_pointer_cast<HomeScreen>(shared_from_this()), launch);
}

} // namespace keyrush
