/*
 * Runs the backup client against a real server on the loopback address and checks the path from
 * login through registration to upload and sync. installation() stands for a launch of the game
 * under one identity, start() hands over a local record and begins the login, and settle() drives
 * the HTTP client by hand until nothing is pending. Results are read from three places: the
 * client's public state, the captured log lines and the server's own storage. Servers with fixed
 * answers cover failed logins, and the last tests check password derivation and request addresses
 * without sending anything.
 */
#include "framework/natives/Backendless.hpp"
#include "framework/Core.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/display/Stage.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/ServiceAddresses.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace halcyon {
namespace {

using keyrush::server::testing::RunningServer;
using keyrush::server::testing::StorageKind;
using keyrush::server::testing::TempDir;

// The keys as the catalogue holds them; the server knows them with the last character replaced.
constexpr const char* CONFIGURED_APP_ID = "configured-application-id-x";
constexpr const char* CONFIGURED_REST_KEY = "configured-rest-key-y";
constexpr const char* PLAYER = "Kq3ZrT9wLmP2xVb7NcD4hJ8s";

// The one number given fills both note counts, so tests can tell records apart by it. songStatuses
// is a string that holds JSON text, not a nested object, so its quotes are escaped once more when
// the record is dumped.
nlohmann::json localRecord(int totalNotes) {
    return {{"deviceId", "1234567"},
            {"playerNotes", totalNotes},
            {"totalPlayerNotes", totalNotes},
            {"playerCoins", 40},
            {"songStatuses", R"({"Ode to Joy":{"":{"unlocked":true}}})"}};
}

class BackendlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server is set up with the converted keys while the client gets the configured ones.
        // Requests are accepted only if the client makes the same conversion.
        auto settings = keyrush::server::testing::testSettings(StorageKind::Sqlite, dir_);
        settings.applicationId = platform::ServiceAddresses::backendKey(CONFIGURED_APP_ID);
        settings.restKey = platform::ServiceAddresses::backendKey(CONFIGURED_REST_KEY);
        // The server must be running before installation(), which builds the default base URL from
        // its port.
        server_ = std::make_unique<RunningServer>(settings);
        installation(PLAYER);
    }
    void TearDown() override {
        SingletonRegistry::instance().resetAll();
        Leaderboards::setDesktopIdentity({});
    }

    // A fresh launch of the game on the desktop signed in with the given identity.
    void installation(const std::string& identity, const std::string& baseUrl = {}) {
        // The old game goes first, then the singletons, so the new launch shares no client state
        // with the previous one. The server and its storage stay, which is what lets a second
        // launch find the first one's account.
        game_.reset();
        SingletonRegistry::instance().resetAll();
        CoreContext context;
        context.stage = std::make_shared<platform::Stage>();
        context.osDescription = "Linux 6.1.0 x86_64";
        context.runtimeVersion = "SDL 2.26.5";
        game_ = std::make_shared<Game>(std::move(context));
        auto& core = Core::getInstance();
        // Emptied for each launch, so count() speaks of the latest installation alone.
        logs_.clear();
        // The sink holds a pointer to the fixture and must not be called once the fixture is gone.
        core.setLogSink([this](const std::string& line) { logs_.push_back(line); });
        core.setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
        // The identity is set before the leaderboards are set up and before start(), whose login
        // needs a player id.
        Leaderboards::setDesktopIdentity(identity);
        Leaderboards::getInstance().setup("suite", "client");
        auto& backup = Backendless::getInstance();
        // Passed as a plain pointer: the fixture owns the client, and it serves all launches of a
        // test.
        backup.setHttpClient(&http_);
        backup.setBaseUrl(baseUrl.empty() ? "http://127.0.0.1:" + std::to_string(server_->port()) + "/backup/"
                                          : baseUrl);
        backup.setup(CONFIGURED_APP_ID, CONFIGURED_REST_KEY);
    }

    // Moves requests on until the backup has nothing in flight (bounded).
    void settle() {
        // At most 400 rounds, so a lost answer fails the test instead of hanging it. The count is
        // read after step(), where an answer is handled and the next request sent; login,
        // registration, second login and upload therefore pass in a single settle().
        for (int i = 0; i < 400; ++i) {
            http_.wait(20);
            http_.step();
            if (http_.pendingCount() == 0) {
                return;
            }
        }
        FAIL() << "the backup's requests never finished";
    }
    void start(int totalNotes) {
        record_ = localRecord(totalNotes);
        // The client gets a function rather than the record itself. It returns a copy of record_
        // as it is when called, so a test can change the record and have the next sync upload the
        // new values.
        Backendless::getInstance().start([this] { return record_; });
        settle();
    }
    [[nodiscard]] int count(const std::string& line) const {
        // Compares line ends, so whatever the logger puts in front does not matter. "HTTP Status:
        // 0" does not match a line ending in "HTTP Status: 200", because the colon and space are
        // part of the comparison.
        return static_cast<int>(std::count_if(logs_.begin(), logs_.end(),
                                              [&](const std::string& l) { return l.ends_with(line); }));
    }
    [[nodiscard]] std::string allLogs() const {
        std::string all;
        for (const auto& line : logs_) {
            all += line + "\n";
        }
        return all;
    }
    [[nodiscard]] std::optional<std::string> serverData() {
        // Looks up PLAYER whatever identity is signed in. Empty means either that no such user
        // exists or that the user has no data yet.
        const auto user = server_->storage().findUserByLogin(PLAYER);
        return user ? user->data : std::nullopt;
    }

    TempDir dir_;
    std::unique_ptr<RunningServer> server_;
    platform::HttpClient http_;
    std::shared_ptr<Game> game_;
    std::vector<std::string> logs_;
    nlohmann::json record_;
};

TEST_F(BackendlessTest, FirstLaunchIsRefusedRegistersLogsInAndUploads) {
    // The storage starts without this player, so the login gets a 401, the client registers, logs
    // in again and, finding no data on the server, uploads its record.
    start(1200);
    auto& backup = Backendless::getInstance();
    ASSERT_TRUE(backup.loggedIn) << allLogs();
    ASSERT_TRUE(backup.loadedData);
    EXPECT_EQ(backup.loadedData->at("totalPlayerNotes"), 1200);
    EXPECT_EQ(*backup.loadedData, record_) << "a copy of what was uploaded";
    EXPECT_EQ(count("Trying to register..."), 1);
    EXPECT_EQ(count("User has been registered!"), 1);
    EXPECT_EQ(count("Data has been synced."), 1);
    EXPECT_EQ(count("HTTP Status: 401"), 1) << "the refused login reached the answer handling";
    const auto held = serverData();
    ASSERT_TRUE(held);
    // Parsed before comparing, so key order and spacing in the stored text play no part.
    EXPECT_EQ(nlohmann::json::parse(*held), record_) << "the record is uploaded as JSON text";
    EXPECT_EQ(server_->storage().findUserByLogin(PLAYER)->objectId, backup.objectId);

    // The loaded copy is a copy: changing the local record leaves it as uploaded.
    record_["totalPlayerNotes"] = 99999;
    EXPECT_EQ(backup.loadedData->at("totalPlayerNotes"), 1200);
}

TEST_F(BackendlessTest, NothingSecretReachesTheLog) {
    start(1200);
    Backendless::getInstance().sync();
    settle();
    const std::string all = allLogs();
    // Proves that the log was captured and the upload reached it; an empty log would pass the
    // search below without testing anything.
    ASSERT_NE(all.find("Data has been synced."), std::string::npos) << all;
    for (const std::string& secret :
         {std::string(PLAYER), Backendless::idToPass(PLAYER), Backendless::getInstance().userToken,
          record_.dump(), std::string("songStatuses"),
          platform::ServiceAddresses::backendKey(CONFIGURED_REST_KEY)}) {
        // An empty string is found in any text, so a missing token would otherwise look like a
        // leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(all.find(secret), std::string::npos) << "logged: " << secret << "\n" << all;
    }
}

TEST_F(BackendlessTest, SecondInstallationLogsInToTheFirstsCopyAndUploadsNothing) {
    start(9000);
    const auto firstCopy = serverData();
    ASSERT_TRUE(firstCopy);

    installation(PLAYER); // the identity copied to another data directory
    // A local record of 0 notes meets a server copy of 9000. The copy must win, and the zero must
    // not overwrite it.
    start(0);
    auto& backup = Backendless::getInstance();
    ASSERT_TRUE(backup.loggedIn) << allLogs();
    ASSERT_TRUE(backup.loadedData);
    EXPECT_EQ(backup.loadedData->at("totalPlayerNotes"), 9000);
    EXPECT_EQ(count("Trying to register..."), 0);
    EXPECT_EQ(count("Data has been synced."), 0) << "the server held data: nothing uploaded at login";
    EXPECT_EQ(serverData(), firstCopy);
}

TEST_F(BackendlessTest, AnotherIdentityGetsAnAccountOfItsOwn) {
    start(9000);
    installation("Zz9Yy8Xx7Ww6Vv5Uu4Tt3Ss2");
    start(10);
    auto& backup = Backendless::getInstance();
    ASSERT_TRUE(backup.loadedData);
    EXPECT_EQ(backup.loadedData->at("totalPlayerNotes"), 10);
    EXPECT_EQ(count("Trying to register..."), 1);
}

TEST_F(BackendlessTest, SyncUploadsOnlyWhenLoggedInAndOnlyTheNewestAnswerCounts) {
    auto& backup = Backendless::getInstance();
    backup.sync();
    EXPECT_EQ(http_.pendingCount(), 0u) << "not logged in: nothing sent";

    start(100);
    // Both syncs are sent without a settle() between them, so the 300 upload is still in flight
    // when the 700 one replaces it. With the upload of 100 at login, that makes two synced lines,
    // not three.
    record_["totalPlayerNotes"] = 300;
    backup.sync();
    record_["totalPlayerNotes"] = 700;
    backup.sync(); // replaces the first upload, whose answer is never handled
    settle();
    EXPECT_EQ(count("Data has been synced."), 2) << "the first at login, then only the newest\n" << allLogs();
    EXPECT_EQ(backup.loadedData->at("totalPlayerNotes"), 700);
    EXPECT_EQ(nlohmann::json::parse(*serverData()).at("totalPlayerNotes"), 700);
}

TEST_F(BackendlessTest, NoPlayerIdSendsNothing) {
    // Replaces the launch made in SetUp, which had an identity.
    installation("");
    start(100);
    EXPECT_FALSE(Backendless::getInstance().loggedIn);
    EXPECT_FALSE(Backendless::getInstance().loadedData);
    EXPECT_EQ(count("Trying to login..."), 0);
}

// A server that answers every request with the same body and status.
class FixedAnswerServer {
public:
    FixedAnswerServer(int status, std::string body) {
        // One request per connection, so no kept-alive connection is left waiting when the
        // destructor stops the server.
        server_.set_keep_alive_max_count(1);
        server_.Post(".*", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/html");
        });
        // Binding happens here and not in the thread, so the port is known before the constructor
        // returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to 500 times 2 ms, about a second, for the thread to start serving before a
        // test sends requests or stops the server.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FixedAnswerServer() {
        server_.stop();
        // The thread uses server_, so it has to end before the members are destroyed; destroying a
        // thread that was not joined would also end the program.
        thread_.join();
    }
    FixedAnswerServer(const FixedAnswerServer&) = delete;
    FixedAnswerServer& operator=(const FixedAnswerServer&) = delete;
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(BackendlessTest, LoginFailuresStopWithoutRegistering) {
    struct Case {
        const char* label;
        int status;
        const char* body;
    };
    // Only a refusal such as the 401 of a first launch leads to registration. None of these
    // answers shows that the account is missing, so the client has to stop.
    const Case cases[] = {
        {"an answer that is not JSON", 200, "<html>maintenance</html>"},
        {"a JSON answer that is not an object", 200, "[1, 2]"},
        {"an error page", 503, "<html>busy</html>"},
    };
    for (const auto& c : cases) {
        FixedAnswerServer fixed(c.status, c.body);
        installation(PLAYER, fixed.base());
        start(100);
        EXPECT_EQ(count("Failed to login!"), 1) << c.label << "\n" << allLogs();
        EXPECT_EQ(count("Trying to register..."), 0) << c.label;
        EXPECT_FALSE(Backendless::getInstance().loggedIn) << c.label;
    }

    // Nothing listening: a transport failure.
    int closedPort = 0;
    {
        // Made only to obtain a port number: the server is gone at the end of the block and the
        // port is closed again.
        FixedAnswerServer gone(200, "{}");
        closedPort = std::stoi(gone.base().substr(17));
    }
    installation(PLAYER, "http://127.0.0.1:" + std::to_string(closedPort) + "/");
    start(100);
    EXPECT_EQ(count("Failed to login!"), 1) << allLogs();
    // No answer arrived at all, which is logged as status 0.
    EXPECT_EQ(count("HTTP Status: 0"), 1);
}

TEST_F(BackendlessTest, RegisteringRefusedStops) {
    // The login is known with another password: the login is refused and so is the register.
    (void)server_->client().Post(
        server_->backupPath("users/register", platform::ServiceAddresses::backendKey(CONFIGURED_APP_ID),
                            platform::ServiceAddresses::backendKey(CONFIGURED_REST_KEY)),
        nlohmann::json{{"gameCenterID", PLAYER}, {"password", "another"}}.dump(), "application/json");
    // Login gives 401 because the passwords differ, and registration gives 409 because the login
    // name is taken. There is no further attempt.
    start(100);
    EXPECT_EQ(count("Failed to register user!"), 1) << allLogs();
    EXPECT_EQ(count("HTTP Status: 409"), 1);
    EXPECT_FALSE(Backendless::getInstance().loggedIn);
}

TEST(BackendlessPasswordTest, KeepsLettersAndDigitsOnly) {
    struct Case {
        const char* label;
        std::string id;
        std::size_t length;
    };
    // The last id is written as two literals because "c" is a hex digit and would otherwise be
    // read as part of the \xA9 escape. Its two non-ASCII bytes are dropped, which leaves a, b and
    // c.
    const Case cases[] = {
        {"letters and digits", "G1aB2cD3eF4gH5iJ6kL7", 20},
        {"punctuation left out", "G:player-1", 8},
        {"spaces and symbols left out", " a.b_c!d ", 4},
        {"nothing to keep", "-:-", 0},
        {"non-ASCII bytes left out",
         "ab\xC3\xA9"
         "c",
         3},
    };
    for (const auto& c : cases) {
        const auto password = Backendless::idToPass(c.id);
        EXPECT_EQ(password.size(), c.length) << c.label << ": " << password;
        for (const char ch : password) {
            // The cast is needed because isprint is undefined for negative values, which a plain
            // char may hold.
            EXPECT_TRUE(std::isprint(static_cast<unsigned char>(ch)) != 0) << c.label;
        }
        EXPECT_EQ(Backendless::idToPass(c.id), password) << c.label << ": the same on every call";
    }
    // Punctuation changes nothing but its own place: "G:player-1" is "Gplayer1" shifted by one.
    EXPECT_EQ(Backendless::idToPass("G:player-1").size(), Backendless::idToPass("Gplayer1").size());
    EXPECT_NE(Backendless::idToPass("Gplayer1"), "Gplayer1") << "the id itself is not the password";
}

TEST(BackendlessPasswordTest, EachClassMapsOneToOne) {
    // Every digit, and every letter in both cases at both positions, gives a different character.
    for (const std::string prefix : {"", "x"}) { // even and odd positions
        std::set<std::string> seen;
        for (const char* alphabet : {"0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
            std::set<std::string> mine;
            // The prefix is the same for the whole alphabet, so differences between the results
            // come from the character under test. A set drops duplicates, so its size reaches 10
            // or 26 only if no two characters map to the same one.
            for (const char* c = alphabet; *c != '\0'; ++c) {
                mine.insert(Backendless::idToPass(prefix + std::string(1, *c)));
            }
            EXPECT_EQ(mine.size(), std::strlen(alphabet)) << prefix << alphabet;
        }
    }
    // The case of a letter follows its position, not the id.
    EXPECT_EQ(Backendless::idToPass("ab"), Backendless::idToPass("AB"));
    EXPECT_EQ(Backendless::idToPass("ab"), Backendless::idToPass("aB"));
}

TEST(BackendlessKeysTest, RequestsUseTheKeysWithTheFixedLastCharacter) {
    SingletonRegistry::instance().resetAll();
    auto& backup = Backendless::getInstance();
    // Nothing is sent in this test; address() only puts the text together.
    backup.setBaseUrl("http://127.0.0.1:1/backup/");
    backup.setup("app-id-7", "rest-key-8");
    EXPECT_EQ(backup.address("users/login"), "http://127.0.0.1:1/backup/app-id-Q/rest-key-Q/users/login");
    // Without the closing slash the address is the same, with exactly one slash before the key.
    // The change takes effect after setup() without calling it again.
    backup.setBaseUrl("http://127.0.0.1:1/backup");
    EXPECT_EQ(backup.address("users/register"),
              "http://127.0.0.1:1/backup/app-id-Q/rest-key-Q/users/register");
    SingletonRegistry::instance().resetAll();
}

} // namespace
} // namespace halcyon
