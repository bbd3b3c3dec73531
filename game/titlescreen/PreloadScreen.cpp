// Longer than 600 lines on purpose: the title screen's start-up is one sequence (intro, the choice of
// catalogue, the content archive, pictures, the piano, play) whose steps hand over to each other in
// the order they run, so it reads top to bottom as it happens. Its display parts are in
// PreloadScreenParts.
#include "game/titlescreen/PreloadScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/UISelectionController.hpp"
#include "framework/controllers/Zip.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/songplayer/ImageCache.hpp"
#include "game/titlescreen/AnimatedPiano.hpp"
#include "game/titlescreen/PreloadEnvironment.hpp"
#include "game/titlescreen/PreloadScreenParts.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/io/AtomicFile.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::PreloadScreen, halcyon::Screen,
                                 "keyrush.display.screens::PreloadScreen")

namespace keyrush {
namespace {

namespace fs = std::filesystem;
using A = halcyon::Animations;

// Laid out for the 768 by 1024 area; taller screens move everything up (see the proportions).
constexpr double CENTRE_X = 384.0;
constexpr double LOGO_Y = 330.0;
constexpr double WHEEL_Y = 640.0;
constexpr double LABEL_Y = 700.0;
constexpr double LABEL_WIDTH = 700.0;
constexpr double LABEL_SIZE = 30.0;
constexpr double PLAY_Y = 600.0;
constexpr double PIANO_Y = 730.0;

// A screen made without an application object behind it (tests of its parts) reads nothing
// and goes nowhere.
class QuietPreload final : public PreloadEnvironment {
public:
    [[nodiscard]] fs::path installDirectory() const override { return {}; }
    [[nodiscard]] fs::path writableDirectory() const override { return {}; }
    [[nodiscard]] const halcyon::DebugSwitches::Values& preloadSwitches() const override { return values_; }
    // Having no client sends _loadRemoteData straight to its error path, so start-up carries on
    // with local data.
    [[nodiscard]] platform::HttpClient* httpClient() override { return nullptr; }
    void setDateEndpoint(const std::string& /*url*/) override {}
    void openSavedProgress() override {}
    void openInitialScreen() override {}
    void preloadLine(const std::string& /*line*/) override {}
    void preloadEvent(const std::string& /*key*/, nlohmann::json /*entry*/) override {}

private:
    halcyon::DebugSwitches::Values values_;
};

// Null when there is no Core, no game, or a game that doesn't implement PreloadEnvironment; the
// default constructor then falls back to QuietPreload.
PreloadEnvironment* environmentOfGame() {
    if (!halcyon::Core::exists()) {
        return nullptr;
    }
    return dynamic_cast<PreloadEnvironment*>(halcyon::Core::getInstance().game());
}

// A missing key, a value that isn't an integer or a parent that isn't an object all read as 0. A
// catalogue without a version therefore counts as version 0 in the comparisons below.
int intAt(const PreloadScreen::Json& object, const char* key) {
    if (!object.is_object()) {
        return 0;
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

std::string stringAt(const PreloadScreen::Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void play(const char* sound) {
    halcyon::Core::getInstance().soundEffects().play(sound);
}

// Needs a living Core, which is why the destructor asks Core::exists() first. The result may still
// be null, and callers that schedule something check for that.
platform::TimerScheduler* timers() {
    return halcyon::Core::getInstance().timers();
}

} // namespace

// The contains check has to come first, because reading a missing key of a const JSON object with
// brackets is undefined. A "settings" that isn't an object is left to intAt, which gives 0.
int PreloadScreen::Document::versionNumber() const {
    return json.is_object() && json.contains("settings") ? intAt(json["settings"], "versionNumber") : 0;
}

// Counts the content archive separately from the catalogue: versionNumber decides which document
// is used, this one whether the archive is fetched.
int PreloadScreen::Document::metadataVersionNumber() const {
    return json.is_object() && json.contains("settings") ? intAt(json["settings"], "metadataVersionNumber")
                                                         : 0;
}

PreloadScreen::PreloadScreen() {
    env_ = environmentOfGame();
    if (env_ == nullptr) {
        // Owned by the screen, while env_ is a plain pointer in both cases, so the rest of the
        // code needn't know which environment it has.
        ownEnvironment_ = std::make_unique<QuietPreload>();
        env_ = ownEnvironment_.get();
    }
    _construct();
}

PreloadScreen::PreloadScreen(PreloadEnvironment& environment)
    : env_(&environment) {
    _construct();
}

PreloadScreen::~PreloadScreen() {
    // The application object may be gone by now; the client it lent outlives it.
    if (currentLoader_.valid() && http_ != nullptr) {
        http_->cancel(currentLoader_);
    }
    // The timer belongs to Core's scheduler, so without a Core there is nothing left to cancel and
    // timers() must not be called.
    if (timer_.valid() && halcyon::Core::exists()) {
        if (auto* scheduler = timers()) {
            scheduler->cancel(timer_);
        }
    }
}

// Works only once a shared_ptr owns the screen, so neither constructor may call it, nor
// _construct, which runs inside them.
std::shared_ptr<PreloadScreen> PreloadScreen::self() {
    return std::static_pointer_cast<PreloadScreen>(shared_from_this());
}

void PreloadScreen::_construct() {
    centralizeVertically();
    writableDirectory = env_->writableDirectory();
    // Kept apart from env_ so that the destructor can cancel a request without asking the
    // application object.
    http_ = env_->httpClient();
    auto& ui = halcyon::StageUIController::getInstance();
    // A background of the right type that is already on the stage is kept; anything else gets a
    // new one.
    if (dynamic_cast<AnimatedBackground*>(ui.getBackground().get()) == nullptr) {
        ui.addBackground(std::make_shared<AnimatedBackground>());
    }
    logo = std::make_shared<PreloadLogo>();
    logo->setName("logo");
    logo->setPosition(CENTRE_X, LOGO_Y);
    addChild(logo);
    loadingWheel = std::make_shared<LoadingWheel>();
    loadingWheel->setName("loadingWheel");
    loadingWheel->setPosition(CENTRE_X, WHEEL_Y);
    loadingWheel->play();
    addChild(loadingWheel);
    label = std::make_shared<platform::TextLabel>(halcyon::DialogStyle::centred(
        halcyon::DialogStyle::DISPLAY_FACE, LABEL_SIZE, halcyon::DialogStyle::INK, LABEL_WIDTH));
    label->setName("label");
    // The label is placed by its left edge, so half its width is taken off to centre it: 384 - 350
    // gives x 34.
    label->setPosition(CENTRE_X - LABEL_WIDTH / 2.0, LABEL_Y);
    label->setMouseEnabled(false);
    addChild(label);
    piano = std::make_shared<AnimatedPiano>();
    piano->setName("piano");
    piano->setPosition(CENTRE_X, PIANO_Y);
    addChild(piano);
    playButton = std::make_shared<PreloadPlayButton>();
    playButton->setName("playButton");
    playButton->setPosition(CENTRE_X, PLAY_Y);
    addChild(playButton);
    // The wheel and label come back at the end of _showMembers, the piano and button in showPiano.
    loadingWheel->setVisible(false);
    label->setVisible(false);
    playButton->setVisible(false);
    piano->setVisible(false);
    playButton->gotoAndStop(PreloadPlayButton::FRAME_NORMAL);
    auto* logoClip = static_cast<platform::Clip*>(logo.get());
    for (const char* name : {"heart1", "heart2"}) {
        if (auto heart = logoClip->getPart(name)) {
            hearts.push_back(heart);
        }
    }
    // Members are numbered from 1 and the first missing number ends the search: with member1,
    // member2 and member4 in the art, only two are collected. Their order here is the order they
    // fly in.
    for (int i = 1;; ++i) {
        auto member = logoClip->getPart("member" + std::to_string(i));
        if (!member) {
            break;
        }
        members.push_back(member);
    }
    const std::weak_ptr<platform::Clip> button = playButton;
    // The selection exists from the start but is activated only in _onPianoArrived, so the button
    // can't be chosen while the screen loads. Its last callback uses the plain this pointer
    // because self() isn't available during construction.
    selection_ = std::make_shared<halcyon::UISelectionController>(
        std::vector<halcyon::UISelectionController::Element>{playButton},
        [button](const halcyon::UISelectionController::Element& /*e*/) {
            if (auto b = button.lock()) {
                b->gotoAndStop(PreloadPlayButton::FRAME_PRESSED);
            }
        },
        [button](const halcyon::UISelectionController::Element& /*e*/) {
            if (auto b = button.lock()) {
                b->gotoAndStop(PreloadPlayButton::FRAME_NORMAL);
            }
        },
        [this](const halcyon::UISelectionController::Element& /*e*/) { _onPlaySelected(); });
    _adjustProportions();
}

// May be called again at any time, since _adjustProportions applies only what changed since the
// last call.
void PreloadScreen::relayout() {
    centralizeVertically();
    _adjustProportions();
}

void PreloadScreen::_adjustProportions() {
    // By the change since the parts were last placed: animations may have moved them since.
    const auto& viewPort = halcyon::ViewPort::getInstance();
    // When the extra height goes from 0 to 240, e is 240: the logo moves up 160, the button 96,
    // the wheel 80 and the piano 30. A second call with the same view gives e = 0 and moves
    // nothing.
    const double e = viewPort.getExtraHeight() - placedForExtra_;
    // The stretch is capped at 0.3 before the earlier value is taken off, so a proportion of 1.25
    // counts as 0.25 and one of 1.5 as 0.3.
    const double r = std::min(0.3, viewPort.relativeProportion() - 1.0) - placedForStretch_;
    placedForExtra_ += e;
    placedForStretch_ += r;
    logo->setY(logo->y() - e / 1.5);
    playButton->setY(playButton->y() - e / 2.5);
    loadingWheel->setY(loadingWheel->y() - e / 3.0);
    label->setY(label->y() - e / 3.4);
    piano->setY(piano->y() - e / 8.0);
    // Scales from the parts' own size of 1, so that laying out again never adds the button's
    // tenth twice.
    logo->setScale(1.0 + placedForStretch_ / 2.2);
    loadingWheel->setScale(1.0 + placedForStretch_ / 2.0);
    // With a stretch of 0.22 the button gets 1 + 0.14 - 0.1 = 1.04. showPiano reads this scale
    // back as the size to land on.
    playButton->setScale(1.0 + placedForStretch_ * 1.4 / 2.2 - 0.1);
    // A quarter of the extra height goes into longer keys: 240 extra units make the piano 300
    // high, a scale of 1.25.
    piano->setScaleY((AnimatedPiano::HEIGHT + placedForExtra_ / 4.0) / AnimatedPiano::HEIGHT);
    piano->setScaleX((AnimatedPiano::WIDTH + placedForStretch_ * 310.0) / AnimatedPiano::WIDTH);
    // Uses the change r and not the total, because the size is read back from the label's own
    // style. With the total, each new layout would enlarge the text again.
    label->setSize(label->style().size + 10.0 * r);
}

// Written only with the dump switch on. Failures that must show in every run call preloadLine
// directly.
void PreloadScreen::_log(const std::string& message) const {
    if (env_->preloadSwitches().SHOULD_DUMP_PRELOAD_DATA) {
        env_->preloadLine("[PreloadScreen] " + message);
    }
}

// Intro ---------------------------------------------------------------------------------------

void PreloadScreen::onEnter() {
    // The skip path goes without intro, request and archive and builds from the shipped catalogue
    // alone. skipping_ is also read in _onPlaySelected, which then leaves without the closing
    // animation.
    if (env_->preloadSwitches().SHOULD_SKIP_PRELOAD) {
        skipping_ = true;
        _log("[DEBUG MODE ON] Skipping preloader. Using inApp config.json file.");
        halcyon::ServerDate::getInstance().fetch();
        auto shipped = _readDocument(env_->installDirectory() / CONFIG_FILE_PATH);
        // An empty document stands in for an unreadable one, so localData has a value before it is
        // dereferenced.
        localData = shipped ? std::move(shipped) : Document{};
        _initializeData(*localData, false);
        return;
    }
    _playIntro();
}

// The intro is a chain in which each step starts the next when its tween completes: first heart,
// second heart, members, then wheel and label, and at last _startLoading. A step that doesn't hand
// on would leave the screen waiting.
void PreloadScreen::_playIntro() {
    for (const auto& m : members) {
        m->setVisible(false);
    }
    for (const auto& h : hearts) {
        h->setVisible(false);
    }
    // Each heart drops in, the second when the first has landed.
    std::weak_ptr<PreloadScreen> weak = self();
    const auto dropHeart = [](const std::shared_ptr<platform::DisplayObject>& heart, double delay,
                              platform::TweenAction then) {
        std::weak_ptr<platform::DisplayObject> target = heart;
        A::engine().fromTo(heart, 0.3, {{A::scaleX(), 2.0, 1.0}, {A::scaleY(), 2.0, 1.0}},
                           platform::TweenOptions{.delay = delay,
                                                  .ease = platform::Ease::BounceOut,
                                                  .onStart =
                                                      [target] {
                                                          // Shown only when the tween starts, so a heart stays
                                                          // hidden during its delay instead of standing there
                                                          // at full size.
                                                          if (auto h = target.lock()) {
                                                              h->setVisible(true);
                                                          }
                                                          play(UISounds::MAGICAL_DROP);
                                                      },
                                                  .onComplete = std::move(then)});
    };
    // Without two hearts there is no second drop whose completion could go on to the members, so
    // they are started directly.
    if (hearts.size() < 2) {
        _showMembers();
        return;
    }
    const auto second = hearts[1];
    dropHeart(hearts[0], 0.6, [weak, second, dropHeart] {
        if (weak.expired()) {
            return;
        }
        dropHeart(second, 0.0, [weak] {
            if (auto screen = weak.lock()) {
                screen->_showMembers();
            }
        });
    });
}

// Each member starts 50 units nearer the middle and 100 lower than its place in the art, then
// flies out to it. One resting at x -120, y 40 starts at -70, 140. The resting place is read
// before the move, as the tween needs it as its target.
void PreloadScreen::_showMembers() {
    std::weak_ptr<PreloadScreen> weak = self();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& member = members[i];
        const double x = member->x();
        const double y = member->y();
        member->setX(x < 0.0 ? x + 50.0 : x - 50.0);
        member->setY(y + 100.0);
        member->setAlpha(0.0);
        member->setVisible(true);
        platform::TweenOptions options{.delay = 0.2 * static_cast<double>(i), .onStart = [] {
                                           play(UISounds::MINI_WOOSH);
                                       }};
        // Only the last member carries the next step, since it starts last and all tweens take
        // equally long. With five members it starts after 0.8 seconds and lands at 1.1.
        if (i + 1 == members.size()) {
            options.onComplete = [weak] {
                auto screen = weak.lock();
                if (!screen) {
                    return;
                }
                screen->loadingWheel->setVisible(true);
                screen->label->setVisible(true);
                play(UISounds::DROP);
                A::engine().fromTo(std::static_pointer_cast<platform::DisplayObject>(screen->loadingWheel),
                                   0.2, {{A::alpha(), 0.0, 1.0}});
                // The label rises from 500 units below its laid-out place, and loading starts only
                // when it has arrived.
                const double labelY = screen->label->y();
                A::engine().fromTo(std::static_pointer_cast<platform::DisplayObject>(screen->label), 0.2,
                                   {{A::y(), labelY + 500.0, labelY}},
                                   platform::TweenOptions{.onComplete = [weak] {
                                       if (auto s = weak.lock()) {
                                           s->_startLoading();
                                       }
                                   }});
            };
        }
        A::engine().to(member, 0.3, {{A::x(), x}, {A::y(), y}, {A::alpha(), 1.0}}, std::move(options));
    }
    // With no members no tween is made, so nothing would ever call the completion above.
    if (members.empty()) {
        _startLoading();
    }
}

// Loading ---------------------------------------------------------------------------------------

std::optional<PreloadScreen::Document> PreloadScreen::_readDocument(const fs::path& path) const {
    // Read as binary so the text keeps its exact bytes next to the parsed JSON; _onRemoteData
    // writes such a text to disk unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ConfigProblem> problems;
    auto json = AppData::parseDocument(text, problems);
    // A file that can't be parsed gives the same empty result as one that can't be opened, so
    // callers have a single fallback to handle. Only the log tells the two apart.
    if (!json) {
        for (const auto& problem : problems) {
            _log("Cannot read " + path.string() + ": " + problem.toString());
        }
        return std::nullopt;
    }
    return Document{std::move(*json), std::move(text)};
}

// Chooses the local catalogue before asking the server. A readable download is kept unless the
// shipped copy is strictly newer: 12 against 12 keeps the download, while a shipped 13 replaces
// it. In every case localData is set when _loadRemoteData runs.
void PreloadScreen::_startLoading() {
    label->setText(CONNECTING_TEXT);
    halcyon::ServerDate::getInstance().fetch();
    const fs::path downloaded = writableDirectory / CONFIG_FILE_PATH;
    // The error code overloads keep file system failures from throwing; a failed check counts as
    // no download.
    std::error_code ec;
    if (!writableDirectory.empty() && fs::exists(downloaded, ec)) {
        _log("Using downloaded config.json file.");
        // A download that cannot be read is passed over; the shipped copy serves.
        localData = _readDocument(downloaded);
        if (localData) {
            _log("Downloaded data version: " + std::to_string(localData->versionNumber()));
        }
        _log("Loading inApp config.json file.");
    } else {
        _log("Using inApp config.json file.");
    }
    auto shipped = _readDocument(env_->installDirectory() / CONFIG_FILE_PATH);
    if (!shipped) {
        // Has version 0, so it can't push out a download whose version is 0 or more.
        shipped = Document{};
    }
    _log("inAppData data version: " + std::to_string(shipped->versionNumber()));
    if (!localData) {
        localData = std::move(shipped);
    } else if (shipped->versionNumber() > localData->versionNumber()) {
        localData = std::move(shipped);
        _log("Deleting downloaded data!");
        // The whole assets folder goes, not just the catalogue, so content unpacked from an
        // archive for the older download doesn't stay behind.
        fs::remove_all(writableDirectory / ASSETS_FOLDER, ec);
        if (ec) {
            _log("Cannot delete " + (writableDirectory / ASSETS_FOLDER).string() + ": " + ec.message());
        }
    }
    _loadRemoteData();
}

// Starts a request and a timer that race each other. The answer, the error and the timeout each
// end in _initializeData, and whichever comes first calls off the other.
void PreloadScreen::_loadRemoteData() {
    const std::string url = stringAt(localData->json, "remoteUrl");
    _log("Loading remote data from: " + url);
    env_->preloadEvent("remoteRequests", nlohmann::json{{"url", url}});
    auto* http = http_;
    if (http == nullptr) {
        _onRemoteError();
        return;
    }
    std::weak_ptr<PreloadScreen> weak = self();
    currentLoader_ = http->getText(url, [weak](const platform::HttpResult& result) {
        auto screen = weak.lock();
        if (!screen) {
            return;
        }
        // Cleared before the result is handled, so neither the timeout nor the destructor tries to
        // cancel a request that has finished.
        screen->currentLoader_ = {};
        if (result.ok()) {
            screen->_onRemoteData(result.body);
        } else {
            screen->_onRemoteError();
        }
    });
    // Without a scheduler there is no time limit, and start-up waits for the request to report by
    // itself.
    if (auto* scheduler = timers()) {
        timer_ = scheduler->callLater(REMOTE_TIMEOUT_MS, self(), [weak] {
            if (auto screen = weak.lock()) {
                screen->_onRemoteTimeout();
            }
        });
    }
}

void PreloadScreen::_onRemoteTimeout() {
    // The timer has just fired, so its handle is dropped first; otherwise _onRemoteError would try
    // to cancel it.
    timer_ = {};
    if (currentLoader_.valid()) {
        if (http_ != nullptr) {
            http_->cancel(currentLoader_);
        }
        currentLoader_ = {};
    }
    // Has to be set before _onRemoteError, because that call builds the models at once and
    // _initializeData both reports the flag and tests it.
    timeoutExpired = true;
    _onRemoteError();
    _log("Timeout!");
}

// Reached with no client, a failed request or a timeout. The timer is cancelled only if it is
// still pending, which is the case when the request fails in time.
void PreloadScreen::_onRemoteError() {
    if (timer_.valid()) {
        timers()->cancel(timer_);
        timer_ = {};
    }
    _log("Failed to load remote data, initializing with fallback on local data!");
    _initializeData(*localData, true);
}

// The answer has to pass three checks before it is used: it parses and has settings, its version
// is higher than the local one, and the game can build from it. Failing any of them leads back to
// localData, and nothing is written.
void PreloadScreen::_onRemoteData(const std::string& text) {
    if (timer_.valid()) {
        timers()->cancel(timer_);
        timer_ = {};
    }
    _log("Remote data succesfully loaded!");
    std::vector<ConfigProblem> problems;
    auto json = AppData::parseDocument(text, problems);
    if (!json || !json->contains("settings")) {
        _log("Invalid remote data! Initializing with local data...");
        _initializeData(*localData, false);
        return;
    }
    remoteData = Document{std::move(*json), text};
    const int remoteVersion = remoteData->versionNumber();
    const int localVersion = localData->versionNumber();
    _log("Remote data version: " + std::to_string(remoteVersion));
    _log("Local data version: " + std::to_string(localVersion));
    // An equal version counts as nothing new: with 12 on both sides the local copy is used and the
    // file on disk is left alone.
    if (remoteVersion <= localVersion) {
        _log("Initializing with local data!");
        _initializeData(*localData, true);
        return;
    }
    // A newer catalogue the game cannot build from is never saved: the next start would read it.
    if (!AppData::readDocument(remoteData->json, AppData::getInstance().platform, problems)) {
        for (const auto& problem : problems) {
            _log("Remote data: " + problem.toString());
        }
        remoteData.reset();
        _log("Invalid remote data! Initializing with local data...");
        _initializeData(*localData, false);
        return;
    }
    const fs::path path = writableDirectory / CONFIG_FILE_PATH;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(remoteData->text.data());
    // The text is saved as received, not written out again from the JSON. If saving fails, this
    // run still uses the catalogue from memory.
    if (auto written = platform::AtomicFile::write(path, std::span(bytes, remoteData->text.size()));
        written) {
        _log("Saved remote file locally!");
    } else {
        std::error_code ec;
        // Once the file is gone, the next start finds no download and reads the shipped catalogue.
        fs::remove(path, ec);
        env_->preloadLine("[PreloadScreen] Cannot save " + path.string() + ": " + written.error());
    }
    _log("Initializing with remote data!");
    _initializeData(*remoteData, true);
}

// Models ----------------------------------------------------------------------------------------

void PreloadScreen::_initializeData(const Document& document, bool checkArchive) {
    if (modelsBuilt_) {
        return; // whichever of answer, error and timer came first has decided
    }
    // Set before any work, so a late call can't load the catalogue twice or add the notes and
    // coins below a second time.
    modelsBuilt_ = true;
    ++modelBuilds_;
    // Compares addresses and not contents, so callers must pass the remoteData member itself; a
    // copy of it would count as local.
    const bool isRemote = remoteData && &document == &*remoteData;
    auto& core = halcyon::Core::getInstance();
    auto& appData = AppData::getInstance();
    env_->setDateEndpoint(stringAt(document.json, "dateEndpointUrl"));
    appData.giftsUrl = stringAt(document.json, "giftsUrl");
    // A downloaded copy that no longer builds gives way to the shipped one.
    auto loaded = appData.loadDocument(document.json);
    int builtVersion = document.versionNumber();
    // The shipped catalogue is the second and last try. It sets the date endpoint again, since the
    // one set above came from the document that failed, and its version is the one reported below.
    if (!loaded.ok()) {
        for (const auto& problem : loaded.problems) {
            env_->preloadLine("[PreloadScreen] configuration: " + problem.toString());
        }
        if (auto shipped = _readDocument(env_->installDirectory() / CONFIG_FILE_PATH)) {
            loaded = appData.loadDocument(shipped->json);
            builtVersion = shipped->versionNumber();
            env_->setDateEndpoint(stringAt(shipped->json, "dateEndpointUrl"));
        }
        // If both fail, the error is only reported and start-up goes on, so the title screen
        // doesn't stop here.
        if (!loaded.ok()) {
            env_->preloadEvent("errors",
                               nlohmann::json{{"message", "configuration: the catalogue cannot be read"}});
        }
    }
    auto& ads = halcyon::AdManager::getInstance();
    ads.cacheInterstitial();
    ads.cacheRewardedVideo();
    // Comes after the catalogue is loaded and before the first use of PersistentData below, since
    // the notification setting, the debug amounts and the archive version belong to the saved
    // progress.
    env_->openSavedProgress();
    auto& progress = PersistentData::getInstance();
    auto& notifications = halcyon::Notifications::getInstance();
    notifications.setSound(UISounds::NOTIFICATION_CAF);
    notifications.setEnabled(progress.notificationsEnabled());
    appData.registerDailyNotifications(core.debugLevel());
    if (core.getPlatform() == halcyon::Core::PLATFORM_DESKTOP) {
        if (auto* game = core.game()) {
            game->onSignIn();
        }
    }
    const auto& values = env_->preloadSwitches();
    // Amounts of 0 or less leave the progress as it is.
    if (values.AMOUNT_OF_NOTES > 0) {
        progress.earnNotes(values.AMOUNT_OF_NOTES);
    }
    if (values.AMOUNT_OF_COINS > 0) {
        progress.earnCoins(values.AMOUNT_OF_COINS);
    }
    _log("Data object crawled successfully!");
    env_->preloadEvent("modelBuilds", nlohmann::json{{"source", isRemote ? "remote" : "local"},
                                                     {"version", builtVersion},
                                                     {"timeoutExpired", timeoutExpired}});
    // Only a remote catalogue accepted in time can lead to a download, and only with a newer
    // archive number: saved 4 against 5 downloads, 5 against 5 doesn't. After a timeout a second,
    // larger request is avoided. Both ways out of here reach _loadPictures.
    if (!timeoutExpired && isRemote && checkArchive &&
        progress.metadataVersionNumber() < document.metadataVersionNumber()) {
        _downloadArchive(document);
        return;
    }
    _log("External ZIP is up to date!");
    _loadPictures();
}

void PreloadScreen::_downloadArchive(const Document& document) {
    _log("Downloading external ZIP...");
    auto* http = http_;
    // Copied out now so that the callback carries a plain number and needn't hold the document
    // until the download ends.
    const int version = document.metadataVersionNumber();
    if (http == nullptr) {
        _log("Failed to load external ZIP.");
        _loadPictures();
        return;
    }
    env_->preloadEvent("archiveDownloads", nlohmann::json{{"version", version}});
    std::weak_ptr<PreloadScreen> weak = self();
    currentLoader_ = http->getBytes(stringAt(document.json, "metadataUrl"),
                                    [weak, version](const platform::HttpResult& result) {
                                        auto screen = weak.lock();
                                        if (!screen) {
                                            return;
                                        }
                                        screen->currentLoader_ = {};
                                        // The archive is optional: a failed download goes on to
                                        // the pictures with what is already on disk.
                                        if (!result.ok()) {
                                            screen->_log("Failed to load external ZIP.");
                                            screen->_loadPictures();
                                            return;
                                        }
                                        screen->_onArchiveLoaded(result.body, version);
                                    });
}

// Saves the archive, notes its version and unpacks it into the assets folder. If the write fails,
// the version isn't recorded and the pictures load at once; otherwise _loadPictures waits for the
// uncompress callback.
void PreloadScreen::_onArchiveLoaded(const std::string& bytes, int version) {
    const fs::path path = writableDirectory / ZIP_FILE_PATH;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (auto written = platform::AtomicFile::write(path, std::span(data, bytes.size())); !written) {
        std::error_code ec;
        fs::remove(path, ec);
        env_->preloadLine("[PreloadScreen] Cannot save " + path.string() + ": " + written.error());
        _loadPictures();
        return;
    }
    _log("Saved remote ZIP locally!");
    PersistentData::getInstance().setMetadataVersionNumber(version);
    std::weak_ptr<PreloadScreen> weak = self();
    halcyon::Zip::uncompress(writableDirectory / ASSETS_FOLDER, ZIP_FILE_NAME, [weak] {
        if (auto screen = weak.lock()) {
            screen->_loadPictures();
        }
    });
    _log("ZIP uncompressed with success!");
}

// Pictures and piano ----------------------------------------------------------------------------

void PreloadScreen::_loadPictures() {
    auto& pictures = ImageCache::getInstance();
    // The archive was unpacked below the writable directory, so both places are given, and this
    // happens before init.
    pictures.setFolders({env_->installDirectory(), writableDirectory});
    pictures.init();
    std::weak_ptr<PreloadScreen> weak = self();
    const auto setUp = [weak] {
        if (auto screen = weak.lock()) {
            screen->_setupPiano();
        }
    };
    // Half a second passes before the piano is set up; without a scheduler the same step runs
    // straight away.
    if (auto* scheduler = timers()) {
        scheduler->callLater(500, self(), setUp);
    } else {
        setUp();
    }
}

void PreloadScreen::_setupPiano() {
    label->setText(std::string(LOADING_TEXT) + "0%");
    std::weak_ptr<PreloadScreen> weak = self();
    // The piano keeps or passes on this callback, so it holds the screen weakly. With no start
    // song it runs before setup returns, so the label text is set first.
    piano->setup([weak] {
        if (auto screen = weak.lock()) {
            screen->showPiano();
        }
    });
}

void PreloadScreen::showPiano() {
    env_->preloadEvent("pianoShown", nlohmann::json::object());
    std::weak_ptr<PreloadScreen> weak = self();
    auto wheel = std::static_pointer_cast<platform::DisplayObject>(loadingWheel);
    std::weak_ptr<platform::Clip> weakWheel = loadingWheel;
    // The wheel is stopped and hidden only after its fade, so it goes on turning while it
    // disappears.
    A::engine().to(wheel, 0.3, {{A::alpha(), 0.0}}, platform::TweenOptions{.onComplete = [weakWheel] {
                       if (auto w = weakWheel.lock()) {
                           w->stop();
                           w->setVisible(false);
                       }
                   }});
    A::engine().to(std::static_pointer_cast<platform::DisplayObject>(label), 0.3, {{A::alpha(), 0.0}});
    piano->setVisible(true);
    playButton->setVisible(true);
    auto button = std::static_pointer_cast<platform::DisplayObject>(playButton);
    const auto rotation = platform::prop::rotation<platform::DisplayObject>();
    // Starting at -3 and swinging to 3 and back, 0.7 seconds each way, the button rocks evenly
    // about its upright position until _onPlaySelected stops it.
    button->setRotation(-3.0);
    A::engine().to(button, 0.7, {{rotation, 3.0}},
                   platform::TweenOptions{.ease = platform::Ease::Linear,
                                          .repeat = platform::TweenOptions::kForever,
                                          .yoyo = true});
    // Taken from the layout, so the drop ends at the size _adjustProportions chose: a scale of
    // 1.04 starts at 1.54 and lands on 1.04.
    const double scale = button->scaleX();
    A::engine().fromTo(button, 0.3, {{A::scaleX(), scale + 0.5, scale}, {A::scaleY(), scale + 0.5, scale}},
                       platform::TweenOptions{.delay = 0.1, .ease = platform::Ease::BounceOut, .onStart = [] {
                                                  play(UISounds::MAGICAL_DROP);
                                              }});
    auto keys = std::static_pointer_cast<platform::DisplayObject>(piano);
    // The piano rises from 300 units below its place and arrives after 0.2 + 0.3 = 0.5 seconds.
    // The button has landed by then, at 0.4, so it is at rest when _onPianoArrived makes it
    // selectable.
    const double pianoY = keys->y();
    A::engine().fromTo(keys, 0.3, {{A::y(), pianoY + 300.0, pianoY}},
                       platform::TweenOptions{.delay = 0.2, .onComplete = [weak] {
                                                  if (auto screen = weak.lock()) {
                                                      screen->_onPianoArrived();
                                                  }
                                              }});
    halcyon::StageUIController::getInstance().removeComponentByClass<halcyon::LoadingDialog>();
}

// The last step of start-up. Selection and music begin together here, after piano->setup has made
// the timer that setEnabled starts.
void PreloadScreen::_onPianoArrived() {
    selection_->activate(self());
    piano->setEnabled(true);
    env_->preloadEvent("titleReady", nlohmann::json::object());
}

// Play ------------------------------------------------------------------------------------------

void PreloadScreen::_onPlaySelected() {
    // The closing animation takes over half a second, so a second selection in that time must not
    // open the next screen again.
    if (leaving_) {
        return;
    }
    leaving_ = true;
    const auto keepUntilReturn = self(); // the next screen may replace this one at once
    play(UISounds::PLAYFUL_NAVIGATION);
    piano->setEnabled(false);
    selection_->deactivate(self());
    // With the preloader skipped the next screen opens within this call, without waiting for any
    // tween.
    if (skipping_) {
        env_->openInitialScreen();
        return;
    }
    // The pointer is used only while the screen is still alive, because the environment may be the
    // screen's own QuietPreload and go with it.
    PreloadEnvironment* env = env_;
    std::weak_ptr<PreloadScreen> weak = self();
    // The logo's tween takes 0.6 seconds and the others 0.3, so the next screen opens when
    // everything has left the stage.
    A::engine().to(logo, 0.6, {{A::y(), logo->y() - 768.0}},
                   platform::TweenOptions{.ease = platform::Ease::BackIn, .onComplete = [weak, env] {
                                              if (!weak.expired()) {
                                                  env->openInitialScreen();
                                              }
                                          }});
    auto keys = std::static_pointer_cast<platform::DisplayObject>(piano);
    A::engine().to(keys, 0.3, {{A::y(), keys->y() + 400.0}});
    auto button = std::static_pointer_cast<platform::DisplayObject>(playButton);
    // The rocking repeats forever and wouldn't end by itself; stopping it after the new tween was
    // added would end the fade as well.
    A::stop(button);
    A::engine().to(button, 0.3, {{A::alpha(), 0.0}, {A::scaleX(), 1.4}, {A::scaleY(), 1.4}});
}

} // namespace keyrush
