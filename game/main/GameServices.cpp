/*
 * Passes the game's requests on to the framework's shared services and puts desktop
 * implementations behind them. The constructor installs the leaderboard book, the notification
 * backend and the sharing services, and the destructor takes them out again, so this object has to
 * live as long as they are needed. The setup methods hand over identifiers, and the register
 * methods each wrap a desktop ad network in an adapter for AdManager. Cloud backup starts only
 * when the application data enables it, and messages to the player go up as dialogs through
 * StageUIController.
 */
#include "game/main/GameServices.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/Backendless.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/natives/ads/AdColonyAdapter.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/ads/AdmobLegacyAdapter.hpp"
#include "framework/natives/ads/ApplovinAdapter.hpp"
#include "framework/natives/ads/ChartboostAdapter.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/JsonValues.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/ads/AdNetworkSdks.hpp"
#include "platform/ext/Browser.hpp"
#include "platform/ext/DesktopIdentity.hpp"
#include "platform/ext/DesktopNotifications.hpp"
#include "platform/ext/LeaderboardBook.hpp"
#include "platform/ext/ShareFolder.hpp"

namespace keyrush {

namespace {
// In milliseconds, and the same for every network made by network().
constexpr std::int64_t AD_LOAD_DELAY_MS = 400;

// A message that comes while an alert is open is dropped, not queued. Both callers print to the
// log first, so the event still leaves a trace.
void alert(const std::string& title, const std::string& message) {
    auto& ui = halcyon::StageUIController::getInstance();
    if (ui.findComponentByClass<halcyon::AlertDialog>()) {
        return; // one alert at a time
    }
    auto dialog = std::make_shared<halcyon::AlertDialog>();
    dialog->setup(title, message, std::make_shared<halcyon::AlertIcon>(),
                  halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    ui.addComponent(dialog);
}
} // namespace

// The body reads desktop_ and not the parameter, which has been moved from by then. Leaderboards
// and notifications are given the same data directory.
GameServices::GameServices(Desktop desktop)
    : desktop_(std::move(desktop)) {
    halcyon::Leaderboards::setDesktopBook(std::make_shared<platform::LeaderboardBook>(desktop_.dataDir));
    halcyon::Notifications::setDesktopBackend(std::make_shared<platform::DesktopNotifications>(
        desktop_.dataDir, std::make_shared<platform::FreedesktopNotifier>("KeyRush")));
    halcyon::SocialBridge::setDesktopServices(
        std::make_shared<platform::ShareFolder>(platform::ShareFolder::defaultFolder()),
        std::make_shared<platform::Browser>());
}

// These hooks are static and would outlast this object if left set. The identity that
// startCloudBackup may have installed is cleared as well.
GameServices::~GameServices() {
    halcyon::Leaderboards::setDesktopBook(nullptr);
    halcyon::Leaderboards::setDesktopIdentity({});
    halcyon::Notifications::setDesktopBackend(nullptr);
    halcyon::SocialBridge::setDesktopServices(nullptr, nullptr);
}

void GameServices::addSampleCache(const std::string& instrumentId) {
    halcyon::NativeSounds::getInstance().addCache(instrumentId);
}

void GameServices::setupSharing(const std::string& nexusId, const std::string& storeUrl,
                                const std::string& twitterUsername, const std::string& storeId) {
    halcyon::SocialBridge::getInstance().setup(nexusId, storeUrl, twitterUsername, storeId);
}

void GameServices::setupNotifications(const std::string& nexusId) {
    halcyon::Notifications::getInstance().setup(nexusId);
}

void GameServices::setupLeaderboards(const std::string& nexusId, const std::string& googlePlayClientID) {
    halcyon::Leaderboards::getInstance().setup(nexusId, googlePlayClientID);
}

void GameServices::setupCloudBackup(const std::string& applicationId, const std::string& restApiKey) {
    halcyon::Backendless::getInstance().setup(applicationId, restApiKey);
}

void GameServices::startCloudBackup(const std::string& backendBaseUrl) {
    // exists() is tested first, so the instance is not asked for before there is application data.
    if (!AppData::exists() || !AppData::getInstance().serverBackupEnabled) {
        return; // nothing at all is sent with the backup off
    }
    // A player ID that is already present is kept; a desktop identity is loaded or created only
    // when there is none and a data directory to keep it in. This happens before start, so the
    // identity is settled when the backup begins.
    if (!desktop_.dataDir.empty() && halcyon::Leaderboards::getInstance().getBackupPlayerID().empty()) {
        halcyon::Leaderboards::setDesktopIdentity(platform::DesktopIdentity::loadOrCreate(desktop_.dataDir));
    }
    auto& backup = halcyon::Backendless::getInstance();
    backup.setBaseUrl(backendBaseUrl);
    // Hands over a function instead of a copy, so each time it is called it reads the progress as
    // it stands then, not as it was at start.
    backup.start([] { return PersistentData::getInstance().record(); });
}

// Gives no value both when the backup service does not exist and when no copy has been loaded, so
// a caller cannot tell the two apart. Checking exists() first avoids asking for an instance just
// to read from it.
std::optional<int> GameServices::backupTotalPlayerNotes() const {
    if (!halcyon::Backendless::exists()) {
        return std::nullopt;
    }
    const auto& copy = halcyon::Backendless::getInstance().loadedData;
    if (!copy) {
        return std::nullopt;
    }
    return json_values::count(*copy, "totalPlayerNotes");
}

void GameServices::syncBackup() {
    halcyon::Backendless::getInstance().sync();
}

// Dereferences the timers and the random source, so callers must have checked both for null, as
// the four register methods do. Each call makes a separate network with the shared fill rate and
// presenter.
std::shared_ptr<platform::DesktopAdNetwork> GameServices::network(const std::string& name) const {
    return std::make_shared<platform::DesktopAdNetwork>(
        name, platform::DesktopAdNetwork::Settings{desktop_.adFillRate, AD_LOAD_DELAY_MS}, *desktop_.timers,
        *desktop_.random, desktop_.adPresenter);
}

// Without timers or a random source no network is added and the call does nothing. The other
// register methods keep the same rule.
void GameServices::registerChartboost(const std::string& appId, const std::string& appSignature) {
    if (desktop_.timers != nullptr && desktop_.random != nullptr) {
        halcyon::AdManager::getInstance().addNetwork(std::make_shared<halcyon::ChartboostAdapter>(
            appId, appSignature, platform::makeDesktopChartboost(network("Chartboost"))));
    }
}

void GameServices::registerAdMob(const std::string& appId, const std::string& interstitialId,
                                 const std::string& rewardedVideoId) {
    if (desktop_.timers != nullptr && desktop_.random != nullptr) {
        // Built from the inside out: the named desktop network, the SDK object around it, then the
        // adapter that AdManager receives together with the IDs.
        halcyon::AdManager::getInstance().addNetwork(std::make_shared<halcyon::AdmobLegacyAdapter>(
            appId, interstitialId, rewardedVideoId, platform::makeDesktopAdmob(network("Admob"))));
    }
}

void GameServices::registerAppLovin(const std::string& sdkKey) {
    if (desktop_.timers != nullptr && desktop_.random != nullptr) {
        halcyon::AdManager::getInstance().addNetwork(std::make_shared<halcyon::ApplovinAdapter>(
            sdkKey, platform::makeDesktopApplovin(network("Applovin"))));
    }
}

// Each call builds a new network and adapter and does not look for an earlier one, so one call is
// enough.
void GameServices::registerAdColony(const std::string& appId, const std::string& videoZone) {
    if (desktop_.timers != nullptr && desktop_.random != nullptr) {
        halcyon::AdManager::getInstance().addNetwork(std::make_shared<halcyon::AdColonyAdapter>(
            appId, videoZone, platform::makeDesktopAdColony(network("AdColony"))));
    }
}

// The delay is in seconds, unlike the ad delay above: a day is 86,400 here.
void GameServices::scheduleNotification(int id, double delaySeconds, const std::string& title,
                                        const std::string& body, bool important) {
    halcyon::Notifications::getInstance().schedule(id, delaySeconds, title, body, important);
}

void GameServices::submitScore(const std::string& leaderboardId, int value) {
    halcyon::Leaderboards::getInstance().submitScore(leaderboardId, value);
}

void GameServices::setNotificationsEnabled(bool enabled) {
    halcyon::Notifications::getInstance().setEnabled(enabled);
}

// The reason goes to the log only; the player sees a fixed text.
void GameServices::onSaveFailed(const std::string& reason) {
    halcyon::Core::getInstance().print("[PersistentData] " + reason);
    alert("Error!", "It wasn't possible to save your game progress because your storage is almost full!");
}

void GameServices::print(const std::string& line) {
    halcyon::Core::getInstance().print(line);
}

// The path of the kept file appears only in the log, while the alert just says that it was kept.
void GameServices::alertDamagedProgress(const std::string& movedTo) {
    halcyon::Core::getInstance().print(
        "[PersistentData] The saved progress could not be read; it was kept as " + movedTo);
    alert("Sorry!", "Your saved progress could not be read, so a new one has begun.\nThe old file was kept.");
}

// Needs the application data to exist, as its highlight colour and note count go into the text: a
// notesPerVideo of 50 reads "50 extra notes". Accepting only starts the video; no notes are added
// here. The callback captures nothing, so it does not depend on this object or on the local
// reference when the player answers later.
void GameServices::offerNotesVideo() {
    const auto& appData = AppData::getInstance();
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog
        ->setup("Bonus!",
                "Watch a video to get <font color='" + appData.specialColorHighlight + "'>" +
                    std::to_string(appData.notesPerVideo) + "</font> extra notes for free?",
                std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO)
        ->setCallbacks([] { halcyon::AdManager::getInstance().showRewardedVideo(); });
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

} // namespace keyrush
