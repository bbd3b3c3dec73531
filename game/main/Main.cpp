// Over 600 lines by design: the application object is the one place that wires the run's
// services, screens and run report together; each of its parts is short.
#include "game/main/Main.hpp"

#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/ads/DemoAdPresenter.hpp"
#include "game/main/GameServices.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/dialogs/Shadow.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/bonus/BonusInfoBox.hpp"
#include "game/bonus/BonusScreen.hpp"
#include "game/config/UISounds.hpp"
#include "game/home/HomeScreen.hpp"
#include "game/home/HomeScreenListItem.hpp"
#include "game/menus/BottomBar.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "game/play/PianoScreen.hpp"
#include "game/play/PlayablePianoScreen.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/results/GameOverScreen.hpp"
#include "game/songlist/MusicScreen.hpp"
#include "game/songlist/ShortButton.hpp"
#include "game/songplayer/ImageCache.hpp"
#include "game/songplayer/SongPlayerDialog.hpp"
#include "game/sound/AudioCache.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/Store.hpp"
#include "game/titlescreen/AnimatedPiano.hpp"
#include "game/titlescreen/PreloadScreen.hpp"
#include "platform/display/TextLabel.hpp"

#include "platform/core/Clock.hpp"
#include "platform/core/ProcessClock.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

// Starts the piano game, moves it between screens and passes what happens in it to the log and an
// optional run report. start() checks the shipped catalogue, then either hands over to the title
// screen or loads the catalogue, opens the saved progress and has the store load a song, whose
// callback onGameOpen() opens the game. The order matters: the services exist before a catalogue
// is loaded, and the saved progress is opened before the store that reads it. Event handlers look
// up the current screen when they run and leave a screen of another kind alone. Scores reach the
// results through the shared Store, and report callbacks in options_ may be empty, so they are
// tested before use.
HALCYON_REGISTER_CLASS(keyrush::Main, "keyrush::Main")

namespace keyrush {

// Both generators start from the same seed but advance separately, so draws from one do not shift
// the sequence of the other.
Main::Main(halcyon::CoreContext context, Options options)
    : halcyon::Game(std::move(context))
    , options_(std::move(options))
    , random_(options_.seed)
    , laneRandom_(options_.seed) {
    auto& core = halcyon::Core::getInstance();
    core.UI_SOUND_BUTTON = UISounds::BUTTON_CLICK;
    core.setDebugLevel(halcyon::Core::DEBUG_LEVEL_NONE);
    // The desktop window has a real size: the viewport measures it rather than taking the
    // 4:3 debugging proportion, which would misplace everything on a tall window.
    halcyon::ViewPort::getInstance().measureScreen(core.screenWidth(), core.screenHeight());
    // Without a stage the quality setting is skipped and construction goes on.
    if (const auto& stage = core.stage()) {
        stage->setQuality(platform::StageQuality::Low);
    }
    // The dump output is set on the class, not on a dialog, and the callback holds a bare this, so
    // it must not be called once this object is gone.
    if (options_.switches.values().SHOULD_DUMP_SONG_PLAYER_DATA) {
        SongPlayerDialog::setDumpOutput([this](const std::string& line) { debugLine(line); });
    }
    // The warnings come as one text with line breaks; they are split so that each reaches the log
    // as a line of its own.
    const std::string warnings = options_.switches.startupWarnings();
    if (!warnings.empty()) {
        std::istringstream lines(warnings);
        for (std::string line; std::getline(lines, line);) {
            debugLine(line);
        }
    }
}

// Returns false when there is nothing to play: an unreadable or damaged catalogue, or no song in
// it. True means that a screen is up or a song is being loaded, not that the game is already open.
bool Main::start() {
    auto& core = halcyon::Core::getInstance();
    auto& appData = AppData::getInstance();
    appData.setPlatform(core.getPlatform());
    GameServices::Desktop desktop;
    desktop.dataDir = options_.dataDir;
    desktop.timers = core.timers();
    desktop.random = &random_;
    // The presenter asks for the length of a frame in seconds through this callback: at 60 frames
    // a second it gets about 0.0167. The lower bound of 1 keeps a rate of zero from dividing by
    // zero and gives one second instead.
    desktop.adPresenter = std::make_shared<halcyon::DemoAdPresenter>(
        core.stage(), [&core] { return 1.0 / static_cast<double>(std::max(1, core.fps)); });
    services_ = std::make_shared<GameServices>(std::move(desktop));
    // Loading a catalogue sets up sharing, reminders, ads and the rest through this object, so it
    // has to be in place before loadDocumentText() below or the title screen's own loading.
    appData.setServiceSetup(services_);
    const auto configFile = options_.installDir / "assets" / "config.json";
    std::ifstream file(configFile, std::ios::binary);
    if (!file) {
        // The reason is copied first, because building the message below may call library
        // functions that change errno.
        const std::string reason = std::strerror(errno);
        reportConfigurationFailure({"configuration: cannot read " + configFile.string() + ": " + reason},
                                   "The game's content cannot be read:\n" + configFile.string());
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    // A shipped catalogue the game cannot build from ends the run at once, whatever a server
    // might offer later.
    std::vector<ConfigProblem> problems;
    // This pass only looks for problems: the document it reads is thrown away, and both steps add
    // to the same list. A text that cannot be parsed never reaches readDocument().
    if (const auto document = AppData::parseDocument(text.str(), problems)) {
        (void)AppData::readDocument(*document, appData.platform, problems);
    }
    if (!problems.empty()) {
        std::vector<std::string> lines;
        for (const auto& problem : problems) {
            lines.push_back("configuration: " + problem.toString());
        }
        reportConfigurationFailure(lines, "The game's content is damaged:\n" + configFile.string());
        return false;
    }
    // An unwritable folder is logged but does not stop the start, unlike the catalogue failures
    // above.
    reportUnwritableDataDir();
    const auto& values = options_.switches.values();
    // On this path the function ends here, so the endpoint, pictures, saved progress and first
    // song set up below are left to the title screen's flow.
    if (!values.SHOULD_START_IN_GAME) {
        // The title screen chooses the catalogue, builds the models and leads on.
        if (options_.reportAdd) {
            options_.reportAdd("screens", "PreloadScreen");
        }
        halcyon::NavigationController::getInstance().switchScreen<PreloadScreen>();
        return true;
    }
    // Runs that test the game itself start in it from the shipped catalogue.
    const auto result = appData.loadDocumentText(text.str());
    if (!result.ok()) {
        std::vector<std::string> lines;
        for (const auto& problem : result.problems) {
            lines.push_back("configuration: " + problem.toString());
        }
        reportConfigurationFailure(lines, "The game's content is damaged:\n" + configFile.string());
        return false;
    }
    setDateEndpoint(appData.dateEndpointUrl);
    // Album pictures and the promotion icon load in the background from here on.
    auto& pictures = ImageCache::getInstance();
    // The folders must be known before init() starts the loading; the install folder is listed
    // ahead of the data folder.
    pictures.setFolders({options_.installDir, options_.dataDir});
    pictures.init();
    // This must come before the first PersistentData::getInstance(), because it sets the
    // environment (file, switches, services) that the saved progress is made with.
    openSavedProgress();
    auto& progress = PersistentData::getInstance();
    // Reminders follow the player's choice; the start-up ones are scheduled again at every start.
    auto& notifications = halcyon::Notifications::getInstance();
    notifications.setSound(UISounds::NOTIFICATION_CAF);
    notifications.setEnabled(progress.notificationsEnabled());
    appData.registerDailyNotifications(core.debugLevel());
    // Development grants, at every start, where the content flow would make them.
    if (values.AMOUNT_OF_NOTES > 0) {
        progress.earnNotes(values.AMOUNT_OF_NOTES);
    }
    if (values.AMOUNT_OF_COINS > 0) {
        progress.earnCoins(values.AMOUNT_OF_COINS);
    }
    // The ad networks are registered as part of the configuration, so ads are requested only after
    // the catalogue has loaded.
    auto& ads = halcyon::AdManager::getInstance();
    ads.cacheInterstitial();
    ads.cacheRewardedVideo();
    // An interrupted game goes first: its results are shown instead of starting a new song, and
    // the player goes on from there.
    if (recoverInterruptedGame()) {
        return true;
    }
    return selectSavedSong();
}

// An endpoint given in the options wins over the catalogue's, even when it is an empty string; the
// catalogue's is used only when the option is absent.
void Main::setDateEndpoint(const std::string& url) {
    halcyon::ServerDate::getInstance().setEndpoint(options_.dateEndpointUrl.value_or(url));
}

// Opens the saved progress once and then the store that depends on it. A second call returns at
// the first test, so the environment is never replaced under a live PersistentData.
void Main::openSavedProgress() {
    if (PersistentData::exists()) {
        return;
    }
    const auto& values = options_.switches.values();
    PersistentData::Environment environment;
    environment.storeFile = options_.dataDir / "AppData.db";
    environment.ignorePersistence = values.SHOULD_IGNORE_PERSISTENCE;
    environment.unlockAllSongs = values.SHOULD_UNLOCK_ALL_SONGS;
    environment.dumpPersistentData = values.SHOULD_DUMP_PERSISTENT_DATA;
    // These draws come from the same generator as the bonus wheel and the desktop services, so a
    // draw for one moves the others along. The callback holds a bare this and needs this object to
    // stay alive.
    environment.random01 = [this] {
        return random_.nextDouble();
    };
    // services_ is made in start(), which therefore has to run before this method.
    environment.services = services_;
    PersistentData::setEnvironment(std::move(environment));
    auto& progress = PersistentData::getInstance();
    // The alert names the place the damaged file was moved to; when it was not moved, that path is
    // empty and the original file is named instead.
    if (progress.storeWasDamaged()) {
        GameServices::alertDamagedProgress(progress.storeMovedAsideTo().empty()
                                               ? (options_.dataDir / "AppData.db").string()
                                               : progress.storeMovedAsideTo());
    }
    // The store reads the saved progress when it is made, so it comes after it.
    Store::getInstance().shouldDumpTileSequenceInfo = values.SHOULD_DUMP_TILE_SEQUENCE_INFO;
    // While a chosen song's samples load, the player waits behind the loading indicator; opening
    // the game removes it.
    Store::getInstance().showLoading = [] {
        halcyon::StageUIController::getInstance().addComponent(std::make_shared<halcyon::LoadingDialog>());
    };
    Store::getInstance().offerNotesVideo = &GameServices::offerNotesVideo;
    // The desktop counts as signed in to the game service as soon as it is set up.
    if (halcyon::Leaderboards::getInstance().signedIn) {
        onSignIn();
    }
}

// Chooses the first screen after loading: the results of an interrupted game if there is one,
// otherwise the home screen. Both need the catalogue and the saved progress to be open.
void Main::openInitialScreen() {
    if (recoverInterruptedGame()) {
        return;
    }
    openHomeScreen();
}

void Main::preloadLine(const std::string& line) {
    debugLine(line);
}

// Most keys go straight into the report. titleReady also marks the frame under the name
// titleReadyFrame, which is done before the event itself is added.
void Main::preloadEvent(const std::string& key, nlohmann::json entry) {
    if (key == "titleReady" && options_.markFrameShown) {
        options_.markFrameShown("titleReadyFrame");
    }
    reportEvent(key, std::move(entry));
}

void Main::reportUnwritableDataDir() const {
    // The game still runs (progress is then kept for this launch only); the log says which folder and why.
    std::error_code made;
    // A folder that already exists is not an error here, so an error code means that the folder
    // could not be made or the path is not a directory.
    std::filesystem::create_directories(options_.dataDir, made);
    std::string reason;
    if (made) {
        // Creating a file in a directory needs both write and search permission on it, hence W_OK
        // and X_OK together. The folder can exist and still fail this test.
        reason = made.message();
    } else if (::access(options_.dataDir.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
    } else {
        return;
    }
    halcyon::Core::getInstance().print("[PersistentData] The data folder " + options_.dataDir.string() +
                                       " cannot be written: " + reason);
}

// The lines go to the log and the report, one entry each, while the player sees only the shorter
// message. The lines are written first, so they are kept even if the alert cannot be made.
void Main::reportConfigurationFailure(const std::vector<std::string>& lines, const std::string& message) {
    for (const auto& line : lines) {
        debugLine(line);
        if (options_.reportAdd) {
            options_.reportAdd("errors", line);
        }
    }
    // Without content there is no game to show: the window says why instead of staying empty. An
    // install without its pictures cannot draw the alert either; the log and the report still say why.
    try {
        auto dialog = std::make_shared<halcyon::AlertDialog>();
        dialog->setup("Sorry!", message, std::make_shared<halcyon::AlertIcon>(),
                      halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
        halcyon::StageUIController::getInstance().addComponent(dialog, true);
    } catch (const std::exception& error) {
        debugLine(std::string("configuration: the alert cannot be shown: ") + error.what());
    }
}

namespace {
// Tries the saved song, then the catalogue's start song, then the first song listed. A saved name
// that is no longer in the catalogue therefore leads to the start song, and the result is null
// only when the catalogue has no songs.
std::shared_ptr<Song> savedOrStartSong() {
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
} // namespace

// Returns true as soon as the loading has been asked for; the game screen opens later, from the
// callback given to selectSong(). Only a catalogue without songs gives false.
bool Main::selectSavedSong() {
    const auto song = savedOrStartSong();
    if (!song) {
        if (options_.reportAdd) {
            options_.reportAdd("errors", "configuration: no song to play");
        }
        return false;
    }
    if (options_.reportSet) {
        options_.reportSet("song", song->name);
        const auto instrument =
            AppData::getInstance().findInstrumentById(PersistentData::getInstance().selectedInstrumentId());
        // An instrument id that the catalogue does not know is reported as an empty string.
        options_.reportSet("instrument", instrument ? instrument->id : std::string());
    }
    if (options_.reportSet) { // the song-loading figure: from here to the first game frame
        // Multiplying by 10, rounding and dividing again keeps one decimal: 1234.56 becomes
        // 12345.6, then 12346, then 1234.6.
        options_.reportSet("selectSongMs",
                           std::round(platform::ProcessClock::millisecondsSinceStart() * 10.0) / 10.0);
    }
    // The callback holds a weak pointer, so a pending load neither keeps this object alive nor
    // calls into it after it is gone. shared_from_this() needs the object to be owned by a
    // shared_ptr already.
    auto self = std::static_pointer_cast<Main>(shared_from_this());
    std::weak_ptr<Main> weak = self;
    Store::getInstance().selectSong(song, "", [weak] {
        if (auto main = weak.lock()) {
            main->onGameOpen();
        }
    });
    return true;
}

// A recovery score above zero is the sign of a game that was cut off; zero means there is nothing
// to recover, whatever the coins and stars say. Returns true when it has opened the results, and
// the caller must then not open another screen.
bool Main::recoverInterruptedGame() {
    const auto& progress = PersistentData::getInstance();
    if (progress.recGameScore() <= 0) {
        return false;
    }
    auto& store = Store::getInstance();
    // The results screen is reached here without a game having run, so the saved values are put
    // where onGameLost() would have found them, before the switch.
    store.gameScore = progress.recGameScore();
    store.gameCoins = progress.recGameCoins();
    store.gameStars = progress.recGameStars();
    // The interrupted game's song is the saved selection; nothing is loaded for it, so the
    // results' play button leads home.
    if (!store.selectedSong()) {
        store.setChosenGame(std::make_shared<const ChosenGame>(ChosenGame{.song = savedOrStartSong()}));
    }
    if (options_.reportSet && store.selectedSong()) {
        options_.reportSet("song", store.selectedSong()->name);
    }
    if (options_.reportAdd) {
        options_.reportAdd("screens", "GameOverScreen");
    }
    halcyon::NavigationController::getInstance().switchScreen<GameOverScreen>();
    auto dialog = std::make_shared<halcyon::AlertDialog>();
    dialog->setup("Ooops!", "There was an error while completing the video bonus! Mianhaeyo! :(",
                  std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    halcyon::StageUIController::getInstance().addComponent(dialog, true);
    halcyon::Core::getInstance().soundEffects().play(UISounds::MINI_WOOSH);
    reportEvent("alerts", nlohmann::json{{"title", "Ooops!"}});
    return true;
}

void Main::openHomeScreen() {
    // The song list is reached only by its tab, which finds it by name; naming the class here
    // keeps it (and its registration) in the program.
    (void)halcyon::ClassRegistry::instance().qualifiedName(typeid(MusicScreen));
    if (options_.reportAdd) {
        options_.reportAdd("screens", "HomeScreen");
    }
    halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
}

void Main::openSongPlayer() {
    reportEvent("songPlayerRequests", nlohmann::json::object());
    SongPlayerDialog::open();
}

// Does nothing unless the home screen is showing, so it can be called after any change to what its
// rows display.
void Main::refreshHomeScreen() {
    if (auto home = currentScreenAs<HomeScreen>()) {
        home->updateAllItems();
    }
}

void Main::reportDailyReward(const HomeScreen& home) const {
    if (options_.reportSet) {
        // The daily reward is the first row of the home list, so this index must change if the
        // rows are reordered.
        options_.reportSet("dailyRewardButton", home.items[0]->btnOption->label->text());
    }
}

// Hands a new server date to whichever screen is waiting for it. Each screen is updated before it
// is reported, so the report holds the new text and state.
void Main::onServerDateGot() {
    const auto trusted = halcyon::ServerDate::getInstance().dateMilliseconds();
    // A date that is not available is written as a JSON null rather than left out.
    reportEvent("serverDates",
                nlohmann::json{{"date", trusted ? nlohmann::json(*trusted) : nlohmann::json()}});
    if (auto home = currentScreenAs<HomeScreen>()) {
        home->items[0]->onDateGot();
        reportDailyReward(*home);
    }
    if (auto wheel = currentScreenAs<BonusScreen>()) {
        wheel->onDateGot();
        reportWheel(*wheel);
    }
    // The endpoint is set before the saved progress is opened, so a date may arrive when there is
    // no progress to ask; the bar is then left as it is.
    if (auto bar = halcyon::StageUIController::getInstance().findComponentByClass<BottomBar>();
        bar && PersistentData::exists()) {
        bar->setBonusEnabled(PersistentData::getInstance().isWheelBonusAvailable(trusted));
    }
}

// Mirrors onServerDateGot() for a failed request, except that the bottom bar's bonus tab keeps its
// last state.
void Main::onServerDateError() {
    reportEvent("serverDateErrors", nlohmann::json::object());
    if (auto home = currentScreenAs<HomeScreen>()) {
        home->items[0]->onDateError();
        reportDailyReward(*home);
    }
    if (auto wheel = currentScreenAs<BonusScreen>()) {
        wheel->onDateError();
        reportWheel(*wheel);
    }
}

// The backup uses the saved progress as its record, so before that is open only the home screen is
// refreshed; openSavedProgress() calls this again later.
void Main::onSignIn() {
    if (PersistentData::exists()) {
        services_->startCloudBackup(AppData::getInstance().backendBaseUrl);
    }
    refreshHomeScreen();
}

// This entry goes to reportAdd directly and not through reportEvent(), so it has to add the frame
// number itself, with 0 when there is no frame counter.
void Main::onGameBooked(const GameBooking& booking) {
    if (!options_.reportAdd) {
        return;
    }
    options_.reportAdd("results",
                       nlohmann::json{{"score", booking.score},
                                      {"stars", booking.stars},
                                      {"coins", booking.coins},
                                      {"newBest", booking.newBest},
                                      {"bestScore", booking.bestScore},
                                      {"songStars", booking.songStars},
                                      {"playerCoins", booking.playerCoins},
                                      {"playerNotes", booking.playerNotes},
                                      {"totalStars", booking.totalStars},
                                      {"totalGamesPlayed", booking.totalGamesPlayed},
                                      {"unlockedSong", booking.unlockedSong},
                                      {"frame", options_.frameNumber ? options_.frameNumber() : 0}});
}

// Runs when the chosen song's samples are ready. Menus, listeners and animations are cleared
// before openGameScreen(), because clearing them afterwards would also take away what the new
// screen has just set up.
void Main::onGameOpen() {
    auto& ui = halcyon::StageUIController::getInstance();
    ui.removeBackground();
    UIBaseScreen::removeMenuBars();
    halcyon::EventManager::getInstance().removeAllEventListeners();
    halcyon::Animations::stopAll();
    ui.resumeDialogs(); // an alert shown while loading (a damaged save) must still close
    ui.removeComponentByClass<halcyon::LoadingDialog>();
    openGameScreen(false);
}

// A restart fades through white over one second; the first opening after loading switches at once.
void Main::openGameScreen(bool fade) {
    if (options_.reportAdd) {
        options_.reportAdd("screens", "PlayablePianoScreen");
    }
    auto& navigation = halcyon::NavigationController::getInstance();
    if (fade) {
        navigation.switchScreen<PlayablePianoScreen>(halcyon::NavigationController::TRANSITION_TYPE_FADE, 1.0,
                                                     0xFFFFFF);
    } else {
        navigation.switchScreen<PlayablePianoScreen>();
    }
}

// The cast also accepts classes derived from PianoScreen, and gives false when there is no current
// screen, since casting a null pointer yields null.
bool Main::currentScreenIsGame() const {
    const auto& screen = halcyon::NavigationController::getInstance().currentScreen();
    return dynamic_cast<PianoScreen*>(screen.get()) != nullptr;
}

// Play does not go on at once: the pause dialog is hidden, the shadow waits 0.5 seconds and then
// fades for 1.0, so the screen is enabled about 1.5 seconds after the button. Until then the
// dialog is hidden but still present; finish removes it.
void Main::onResume() {
    if (!currentScreenIsGame()) {
        return;
    }
    auto& core = halcyon::Core::getInstance();
    core.playButtonSound();
    auto& ui = halcyon::StageUIController::getInstance();
    auto dialog = ui.findComponentByClass<halcyon::PauseDialog>();
    if (dialog) {
        dialog->setVisible(false);
    }
    auto shadow = ui.findComponentByClass<halcyon::Shadow>();
    // The fade may outlast the screen. With a weak pointer, a screen that has gone by then is
    // simply not enabled, while the dialog is removed either way.
    std::weak_ptr<platform::DisplayObject> screen =
        halcyon::NavigationController::getInstance().currentScreen();
    auto finish = [screen] {
        if (auto s = std::dynamic_pointer_cast<PianoScreen>(screen.lock())) {
            s->setEnabled(true);
        }
        halcyon::StageUIController::getInstance().removeComponentByClass<halcyon::PauseDialog>();
    };
    // With no shadow there is no fade whose end could call finish, so it is called directly;
    // otherwise the game would stay disabled.
    if (!shadow) {
        finish();
        return;
    }
    shadow->setAlpha(0.8);
    using A = halcyon::Animations;
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(shadow), 1.0, {{A::alpha(), 0.0}},
                   platform::TweenOptions{.delay = 0.5, .onComplete = finish});
}

// The store's chosen game is not touched, so the same song opens again without going through
// selectSong() and its loading.
void Main::onRestart() {
    if (!currentScreenIsGame()) {
        return;
    }
    halcyon::Core::getInstance().playButtonSound();
    halcyon::StageUIController::getInstance().removeComponentByClass<halcyon::PauseDialog>();
    openGameScreen(true);
}

// Leaves for the home screen with the same white fade as a restart. Like the other pause buttons
// it is ignored when no game is showing.
void Main::onBackButton() {
    if (!currentScreenIsGame()) {
        return;
    }
    halcyon::Core::getInstance().playButtonSound();
    halcyon::StageUIController::getInstance().removeComponentByClass<halcyon::PauseDialog>();
    if (options_.reportAdd) {
        options_.reportAdd("screens", "HomeScreen");
    }
    halcyon::NavigationController::getInstance().switchScreen<HomeScreen>(
        halcyon::NavigationController::TRANSITION_TYPE_FADE, 1.0, 0xFFFFFF);
}

// Builds the set of actions that a video's outcome can lead to. Each looks up the current screen
// when it is called, so a reward for a screen that has since closed changes nothing there. The
// actions hold a bare this; the handlers below use the result within a single call and do not
// store it.
VideoRewards Main::videoRewards() {
    return VideoRewards(VideoRewards::Screens{
        .reviveGame =
            [this] {
                if (auto game = currentScreenAs<PianoScreen>()) {
                    game->onVideoWatched();
                }
            },
        .loseGame =
            [this] {
                if (auto game = currentScreenAs<PianoScreen>()) {
                    game->onGameLost();
                }
            },
        .reopenWheel = [this] { openBonusScreen(); },
        .hideExtraSpin =
            [this] {
                if (auto wheel = currentScreenAs<BonusScreen>()) {
                    wheel->hideExtraSpinButton();
                }
            },
        .refreshLists =
            [this] {
                // Only one of these two lists can be the current screen, so at most one of the
                // refreshes takes effect.
                refreshHomeScreen();
                if (auto songList = currentScreenAs<MusicScreen>()) {
                    songList->list->refreshAllItems();
                }
            },
    });
}

// The location says which offer the video was started from; an empty string stands for none.
std::string Main::videoLocation() {
    return halcyon::AdManager::getInstance().videoAdLocation.value_or("");
}

// Show, finish and cancel are passed on separately, and VideoRewards decides by location what each
// one means. The report records only the show.
void Main::onRewardedVideoDidShow() {
    reportEvent("videoRewards", nlohmann::json{{"location", videoLocation()}});
    videoRewards().onShow(videoLocation());
}

void Main::onRewardedVideoDidFinish() {
    videoRewards().onFinish(videoLocation());
}

void Main::onRewardedVideoDidCancel() {
    videoRewards().onCancel(videoLocation());
}

void Main::openBonusScreen() {
    if (options_.reportAdd) {
        options_.reportAdd("screens", "BonusScreen");
    }
    halcyon::NavigationController::getInstance().switchScreen<BonusScreen>();
}

// Shares random_ with the saved progress and the desktop services, so a run repeats from the same
// seed only if all of them draw in the same order.
double Main::nextWheelDraw() {
    return random_.nextDouble();
}

// The index counts from zero while the report counts from one, so index 0 is written as option 1.
// A kind that is neither coins nor notes is reported as a song.
void Main::onWheelPaid(int index, const WheelOption& option, const std::string& message) {
    const char* kind = option.kind == WheelOption::Kind::Coins   ? "coins"
                       : option.kind == WheelOption::Kind::Notes ? "notes"
                                                                 : "song";
    reportEvent(
        "wheelSpins",
        nlohmann::json{{"option", index + 1}, {"kind", kind}, {"value", option.value}, {"message", message}});
}

void Main::reportWheel(const BonusScreen& wheel) const {
    // The names follow the order of the wheel's state values: state 3 is written as NoConnection.
    // A state added to the wheel needs a name at the same position, since at() throws for an index
    // beyond the six.
    static constexpr std::array<const char*, 6> names{"Loading",      "Ready",    "Waiting",
                                                      "NoConnection", "Spinning", "Paid"};
    reportEvent("wheelStates", nlohmann::json{{"state", names.at(static_cast<std::size_t>(wheel.state()))},
                                              {"message", wheel.infoBox->message->text()}});
}

void Main::onApplicationDidEnterInBackground(halcyon::Event& /*event*/) {
    if (auto player = halcyon::StageUIController::getInstance().findComponentByClass<SongPlayerDialog>()) {
        player->stopForBackground();
    }
    // The title screen can be current while it has no piano, so both are tested.
    if (auto title = currentScreenAs<PreloadScreen>(); title && title->piano) {
        title->piano->stopForGood();
    }
}

// Progress goes to the title screen's label if that is showing, otherwise to the loading dialog.
// With neither present it reaches only the report.
void Main::onNativeSoundLoadProgress(int percent) {
    if (options_.reportSet) {
        options_.reportSet("sampleLoadPercent", percent);
    }
    if (auto title = currentScreenAs<PreloadScreen>()) {
        title->label->setText(std::string(PreloadScreen::LOADING_TEXT) + std::to_string(percent) + "%");
        return;
    }
    if (auto loading =
            halcyon::StageUIController::getInstance().findComponentByClass<halcyon::LoadingDialog>()) {
        loading->label->setText("LOADING INSTRUMENT SOUNDS: " + std::to_string(percent) + "%");
    }
}

double Main::nowMilliseconds() const {
    // The clock counts in seconds and the report in milliseconds: 1.5 becomes 1500. The options
    // must supply a clock, as it is used without a test.
    return options_.clock->nowSeconds() * 1000.0;
}

// Without this option the answer is empty, which callers must take as no due time known.
std::optional<double> Main::dueTimeBefore(double secondsAgo) const {
    return options_.dueTimeBefore ? options_.dueTimeBefore(secondsAgo) : std::nullopt;
}

void Main::reportEvent(const std::string& key, nlohmann::json entry) const {
    if (options_.reportAdd) {
        // Adding a key works only on a JSON object, so events with no details pass an empty object
        // and not a string or number. A frame entry already present is overwritten.
        entry["frame"] = options_.frameNumber ? options_.frameNumber() : 0;
        options_.reportAdd(key, std::move(entry));
    }
}

// Sets the current totals under fixed keys, whereas reportEvent() adds a further entry to a list.
void Main::reportGameValues() const {
    if (options_.reportSet) {
        const auto& store = Store::getInstance();
        options_.reportSet("gameScore", store.gameScore);
        options_.reportSet("gameStars", store.gameStars);
        options_.reportSet("gameCoins", store.gameCoins);
    }
}

void Main::onNotePlayed(const Note& note, std::optional<double> dueSeconds, double rowTick,
                        const AudioCache* player) {
    if (!options_.reportAdd) {
        return;
    }
    // The time is the moment the note was due when that is known, so 2.5 seconds gives 2500;
    // otherwise it is the clock's present time. A note without a track gets an empty track name.
    nlohmann::json entry{{"serial", note.getSerial()},
                         {"track", note.track != nullptr ? note.track->trackType : std::string()},
                         {"tick", rowTick},
                         {"timeMs", dueSeconds ? *dueSeconds * 1000.0 : nowMilliseconds()}};
    // Without a player the sample entry is left out altogether, not written as empty.
    if (player != nullptr) {
        entry["sample"] = player->getSoundURL(note);
    }
    reportEvent("notes", std::move(entry));
}

void Main::onGameStarted(double tileSpeed, double rowHeight) {
    reportEvent("gameStarts", nlohmann::json{{"tileSpeed", tileSpeed}, {"rowHeight", rowHeight}});
}

void Main::onTilePressed(int lane, int uniqueId, double y) {
    reportEvent("tiles", nlohmann::json{{"lane", lane}, {"uniqueId", uniqueId}, {"y", y}});
}

void Main::onFailure(std::string_view kind) {
    reportEvent("failures", nlohmann::json{{"kind", kind}});
}

void Main::onStarEarned(int stars) {
    reportEvent("starsEarned", nlohmann::json{{"stars", stars}});
}

void Main::onRevivalOffered() {
    reportEvent("revivalOffers", nlohmann::json::object());
}

std::shared_ptr<const ChosenGame> Main::chosenGame() const {
    return Store::getInstance().chosenGame();
}

void Main::onRevived(int revives) {
    reportEvent("revivals", nlohmann::json{{"revives", revives}});
}

void Main::onBonusCoins(int coins) {
    reportEvent("bonusCoins", nlohmann::json{{"coins", coins}});
}

void Main::onSpeedUp(int speedUps, double tileSpeed) {
    reportEvent("speedUps", nlohmann::json{{"speedUps", speedUps}, {"tileSpeed", tileSpeed}});
}

void Main::onGameValuesChanged() {
    reportGameValues();
}

// Ends a game: counts it, reports its values, closes the dialogs and opens the results. The
// store's values are left in place for the results screen, the same ones recoverInterruptedGame()
// fills in.
void Main::onGameLost() {
    ++gamesEnded_;
    const auto& store = Store::getInstance();
    reportEvent("games", nlohmann::json{{"gameScore", store.gameScore},
                                        {"gameStars", store.gameStars},
                                        {"gameCoins", store.gameCoins}});
    reportGameValues();
    halcyon::StageUIController::getInstance().removeAllDialogs();
    if (options_.reportAdd) {
        options_.reportAdd("screens", "GameOverScreen");
    }
    halcyon::NavigationController::getInstance().switchScreen<GameOverScreen>();
}

// Lines go to the output given in the options, or to standard output when there is none.
void Main::debugLine(const std::string& line) {
    if (options_.debugOutput) {
        options_.debugOutput(line);
    } else {
        std::cout << line << "\n";
    }
}

} // namespace keyrush
