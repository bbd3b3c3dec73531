/*
 * Runs the saved progress and its cloud backup over real HTTP against a server in the same
 * process, with one data directory per installation. A test launches the models on a directory,
 * changes the progress and signs in, then compares the live progress, the copy the backup loaded
 * and the record in the server's storage. The test steps the HTTP client itself, so a change that
 * may upload has to be followed by settle before anything is asserted. Uploads are counted from
 * log text, which ties the tests to its wording.
 */
#include "framework/Core.hpp"
#include "framework/natives/Backendless.hpp"
#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Singletons.hpp"
#include "game/main/GameServices.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/Stage.hpp"
#include "platform/ext/DesktopIdentity.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/ServiceAddresses.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace keyrush {
namespace {

namespace fs = std::filesystem;
using keyrush::server::testing::RunningServer;
using keyrush::server::testing::StorageKind;
using keyrush::server::testing::TempDir;

// The note player is not heard here.
class SilentPlayer : public halcyon::LowLatencySoundPlayer {
public:
    void setMaxStreams(int) override {}
    [[nodiscard]] bool fileExists(const std::string&) const override { return false; }
    void load(const std::string&) override {}
    void setLoadListener(LoadListener) override {}
    int play(int, double, double, std::optional<double>) override { return 0; }
    void stop(int, std::optional<double>) override {}
    void unload(int) override {}
};

// Parses the file afresh on each call, so launch can switch the backup on or off in its own
// document without changing what SetUp or a later launch reads.
nlohmann::ordered_json fixture() {
    std::ifstream in(SETTINGS_FIXTURE);
    return nlohmann::ordered_json::parse(in);
}

// The saved progress, the game's services and the cloud backup of one installation (a data
// directory), against the reference server on a free loopback port.
class CloudBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        halcyon::NativeSounds::setPlayer(std::make_shared<SilentPlayer>());
        const auto document = fixture();
        auto settings = keyrush::server::testing::testSettings(StorageKind::Sqlite, dir_);
        // The server takes its application id and key from the same document the game loads,
        // through backendKey, so both ends agree on them.
        settings.applicationId =
            platform::ServiceAddresses::backendKey(document["settings"]["backendlessApplicationId"]);
        settings.restKey =
            platform::ServiceAddresses::backendKey(document["settings"]["backendlessRESTAPIKey"]);
        server_ = std::make_unique<RunningServer>(settings);
    }
    void TearDown() override {
        shutDown();
        halcyon::NativeSounds::setPlayer(nullptr);
    }

    // Undoes one launch: first the fixture's own references, then the framework's and the game's
    // singletons. It also runs before each launch, so a test can start a second installation
    // afresh. The server is left running, which lets that launch find what the first one uploaded.
    void shutDown() {
        services_.reset();
        game_.reset();
        halcyon::SingletonRegistry::instance().resetAll();
        Singletons::resetAllForTests();
    }

    // Launches the game's models on a data directory, the backup as the catalogue says.
    void launch(const fs::path& dataDir, bool backupOn = true) {
        shutDown();
        halcyon::CoreContext context;
        context.stage = std::make_shared<platform::Stage>();
        context.osDescription = "Linux 6.1.0 x86_64";
        // The game gets a plain pointer to the fixture's client, so http_ has to outlive game_; it
        // is declared earlier and is therefore destroyed later.
        context.http = &http_;
        game_ = std::make_shared<halcyon::Game>(std::move(context));
        // Starts the count of uploads() again, so the second installation's test can expect 0
        // although the first one has uploaded.
        log_.clear();
        auto& core = halcyon::Core::getInstance();
        core.setLogSink([this](const std::string& line) { log_ += line + "\n"; });
        core.setDebugLevel(halcyon::Core::DEBUG_LEVEL_LOG_ONLY);
        GameServices::Desktop desktop;
        desktop.dataDir = dataDir;
        services_ = std::make_shared<GameServices>(desktop);
        auto& appData = AppData::getInstance();
        appData.setServiceSetup(services_);
        auto document = fixture();
        document["settings"]["serverBackupEnabled"] = backupOn;
        ASSERT_TRUE(appData.loadDocument(document).ok());
        // The environment must be set before the getInstance call that ends this method: shutDown
        // has dropped the old instance, and the new one is to use this store file. A constant 0.5
        // in place of a random number makes runs repeatable.
        PersistentData::Environment environment;
        environment.storeFile = dataDir / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        environment.services = services_;
        PersistentData::setEnvironment(environment);
        (void)PersistentData::getInstance();
    }
    // The sign-in hook's work, answered.
    void signIn() {
        services_->startCloudBackup("http://127.0.0.1:" + std::to_string(server_->port()) + "/backup/");
        settle();
    }
    // Steps the client until no request is pending, for at most 400 rounds, so a request that
    // hangs fails the test instead of blocking it. With nothing pending the loop is skipped and
    // the check passes at once.
    void settle() {
        for (int i = 0; i < 400 && http_.pendingCount() > 0; ++i) {
            http_.wait(20);
            http_.step();
        }
        ASSERT_EQ(http_.pendingCount(), 0u) << "the backup's requests never finished";
    }
    [[nodiscard]] int uploads() const {
        int n = 0;
        // Searching again from one past the last hit finds each further line once; two such lines
        // in the log give 2, none gives 0.
        for (std::size_t at = log_.find("Data has been synced."); at != std::string::npos;
             at = log_.find("Data has been synced.", at + 1)) {
            ++n;
        }
        return n;
    }
    [[nodiscard]] std::optional<nlohmann::json> serverCopy() {
        // Looks the user up by the first installation's identity. The second one signs in with a
        // copy of that identity file, so the same lookup serves both. Reading the storage directly
        // shows what the server really kept.
        const auto identity = platform::DesktopIdentity::loadOrCreate(first());
        const auto user = server_->storage().findUserByLogin(identity);
        if (!user || !user->data) {
            return std::nullopt;
        }
        return nlohmann::json::parse(*user->data);
    }
    [[nodiscard]] fs::path first() const { return dir_.path() / "first"; }
    [[nodiscard]] fs::path second() const { return dir_.path() / "second"; }
    static PersistentData& progress() { return PersistentData::getInstance(); }
    static halcyon::Backendless& backup() { return halcyon::Backendless::getInstance(); }

    TempDir dir_;
    std::unique_ptr<RunningServer> server_;
    platform::HttpClient http_;
    std::shared_ptr<halcyon::Game> game_;
    std::shared_ptr<GameServices> services_;
    std::string log_;
};

TEST_F(CloudBackupTest, FirstLaunchWithANewIdentityUploadsTheWholeRecord) {
    launch(first());
    progress().earnNotes(1200);
    signIn();
    ASSERT_TRUE(backup().loggedIn) << log_;
    ASSERT_TRUE(backup().loadedData);
    EXPECT_EQ(backup().loadedData->at("totalPlayerNotes"), progress().totalPlayerNotes());
    EXPECT_EQ(serverCopy(), progress().record()) << "the whole saved record, as the store holds it";
    const auto identity = platform::DesktopIdentity::loadOrCreate(first());
    EXPECT_TRUE(platform::DesktopIdentity::isValid(identity));
    EXPECT_EQ(log_.find(identity), std::string::npos) << "the identity is never logged";
    EXPECT_EQ(log_.find(halcyon::Backendless::idToPass(identity)), std::string::npos);
}

TEST_F(CloudBackupTest,
       SecondInstallationWithTheCopiedIdentitySeesTheFirstsCopyAndUploadsNothingBeforeTheRestore) {
    launch(first());
    progress().earnNotes(9000);
    progress().earnCoins(300);
    signIn();
    const auto uploaded = serverCopy();
    ASSERT_TRUE(uploaded);

    fs::create_directories(second());
    // The identity file has to be there before the launch, since loadOrCreate would otherwise make
    // a new identity and the server would see a different user.
    fs::copy_file(first() / platform::DesktopIdentity::FILE_NAME,
                  second() / platform::DesktopIdentity::FILE_NAME);
    launch(second());
    signIn();
    ASSERT_TRUE(backup().loadedData) << log_;
    EXPECT_EQ(backup().loadedData->at("totalPlayerNotes"), 9000);
    EXPECT_EQ(progress().totalPlayerNotes(), 0);
    EXPECT_EQ(uploads(), 0) << "the server held data";

    // Unlocking a song here before restoring must not overwrite the further copy.
    const auto locked = std::find_if(progress().getArrayfiedSongStatuses().begin(),
                                     progress().getArrayfiedSongStatuses().end(),
                                     [](const auto& status) { return !status->unlocked; });
    ASSERT_NE(locked, progress().getArrayfiedSongStatuses().end());
    progress().unlockSong((*locked)->songName, "");
    settle();
    EXPECT_EQ(uploads(), 0) << log_;
    EXPECT_EQ(serverCopy(), uploaded);
}

TEST_F(CloudBackupTest, BackupOffSendsNothing) {
    launch(first(), false);
    progress().earnNotes(9000);
    signIn();
    EXPECT_EQ(http_.pendingCount(), 0u);
    EXPECT_FALSE(backup().loggedIn);
    // This check has to come before the next one, whose loadOrCreate call makes the identity file.
    EXPECT_FALSE(fs::exists(first() / platform::DesktopIdentity::FILE_NAME)) << "no identity is even made";
    EXPECT_FALSE(server_->storage().findUserByLogin(platform::DesktopIdentity::loadOrCreate(first())));
}

// The upload rule compares the lifetime notes with the copy's total. The sign-in uploads 100; 100
// + 4999 = 5099 is 4999 ahead and stays local, one more note makes 5100, 5000 ahead, and uploads.
// The new base is then 5100, so 10 further notes send nothing.
TEST_F(CloudBackupTest, EarningUploadsOnceTheBalanceIsFiveThousandAboveTheCopy) {
    launch(first());
    progress().earnNotes(100);
    signIn();
    ASSERT_EQ(uploads(), 1);
    progress().earnNotes(4999);
    settle();
    EXPECT_EQ(uploads(), 1) << "4999 beyond the copy's total";
    progress().earnNotes(1);
    settle();
    EXPECT_EQ(uploads(), 2) << "5000 beyond";
    EXPECT_EQ(serverCopy()->at("totalPlayerNotes"), 5100);
    progress().earnNotes(10);
    settle();
    EXPECT_EQ(uploads(), 2) << "measured from the new copy";
}

TEST_F(CloudBackupTest, ARestoredCopyIsStillThereAfterARestart) {
    launch(first());
    progress().earnNotes(9000);
    progress().earnCoins(300);
    const auto locked = std::find_if(progress().getArrayfiedSongStatuses().begin(),
                                     progress().getArrayfiedSongStatuses().end(),
                                     [](const auto& status) { return !status->unlocked; });
    ASSERT_NE(locked, progress().getArrayfiedSongStatuses().end());
    // Copied as a string because the next launch drops the progress that holds this status.
    const std::string unlockedSong = (*locked)->songName;
    progress().unlockSong(unlockedSong, "");
    signIn();
    const std::string firstDevice = progress().deviceId();

    fs::create_directories(second());
    fs::copy_file(first() / platform::DesktopIdentity::FILE_NAME,
                  second() / platform::DesktopIdentity::FILE_NAME);
    launch(second());
    signIn();
    ASSERT_TRUE(backup().loadedData);
    progress().loadGameState(*backup().loadedData, false);
    EXPECT_EQ(progress().totalPlayerNotes(), 9000);

    launch(second()); // the next start reads what the restore saved
    EXPECT_EQ(progress().totalPlayerNotes(), 9000);
    EXPECT_EQ(progress().totalPlayerCoins(), 300);
    EXPECT_EQ(progress().playerCoins(), 300);
    // The device id travels with the copy, so the second installation ends up with the first
    // one's.
    EXPECT_EQ(progress().deviceId(), firstDevice);
    EXPECT_TRUE(progress().getSongStatus(unlockedSong, "")->unlocked);
}

} // namespace
} // namespace keyrush
