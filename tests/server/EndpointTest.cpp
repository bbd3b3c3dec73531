/*
 * Sends real HTTP requests to a running server and compares status, headers and body, then looks
 * into the storage behind it to see what was kept. The EndpointTest cases run once per storage
 * kind, each with a new server and directory; signUp yields the object id and token that upload
 * then needs. Bursts of clients, token expiry and HTTPS start servers of their own with special
 * settings, and the password test calls the hasher directly. A request's result is empty if no
 * HTTP answer came, so many tests assert it before reading the status.
 */
#include "app/keyrush-server/Secrets.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace keyrush::server::testing {
namespace {

// Reads the bytes unchanged for comparison with a served body; a file that can't be opened gives
// an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real server on a free loopback port, on each storage.
class EndpointTest : public ::testing::TestWithParam<StorageKind> {
protected:
    void SetUp() override { server_ = std::make_unique<RunningServer>(testSettings(GetParam(), dir_)); }

    httplib::Result post(const std::string& operation, const nlohmann::json& body) {
        return server_->client().Post(server_->backupPath(operation), body.dump(), "application/json");
    }
    // Registers and logs in; returns objectId and token.
    std::pair<std::string, std::string> signUp(const std::string& login, const std::string& password) {
        // The two operations name the player differently: gameCenterID when registering, login
        // when logging in. The checks are EXPECT because ASSERT needs a function returning void. A
        // missing field comes back as an empty string.
        const auto registered = post("users/register", {{"gameCenterID", login}, {"password", password}});
        EXPECT_EQ(registered->status, 200) << registered->body;
        const auto loggedIn = post("users/login", {{"login", login}, {"password", password}});
        EXPECT_EQ(loggedIn->status, 200) << loggedIn->body;
        const auto answer = bodyJson(loggedIn);
        return {answer.value("objectId", ""), answer.value("user-token", "")};
    }
    // Takes the body as finished text, not as JSON, so that a test can send exactly the malformed
    // or oversized content it wants.
    httplib::Result upload(const std::string& objectId, const std::string& token, const std::string& body) {
        httplib::Headers headers{{"user-token", token}, {"application-type", "REST"}};
        return server_->client().Put(server_->backupPath("users/" + objectId), headers, body,
                                     "application/json");
    }

    TempDir dir_;
    // Declared after dir_ and so destroyed first: the server is gone before its directory object.
    std::unique_ptr<RunningServer> server_;
};

// The game builds the date in its own time zone, so the server must answer UTC whatever
// zone it runs in.
TEST_P(EndpointTest, DateIsTheServersClockInUtcWhateverTheZone) {
    // Copied at once, because setenv may invalidate the pointer. A null is remembered separately,
    // since an unset TZ is not the same as an empty one.
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1); // UTC+14: most of the day another date
    ::tzset();
    // Clock readings around the request bracket the answer, so the test needs no tolerance.
    const std::time_t start = std::time(nullptr);
    const auto answer = server_->client().Get("/date");
    const std::time_t end = std::time(nullptr);
    // The zone is put back before the first ASSERT, which returns from the test on failure and
    // would leave later tests in the changed zone.
    before != nullptr ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
    const auto date = bodyJson(answer);
    // Exactly six fields, the ones read below.
    ASSERT_EQ(date.size(), 6u) << date.dump();
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = date.at("year").get<int>() - 1900;
    parts.tm_mon = date.at("month").get<int>() - 1; // 1 to 12 on the wire
    parts.tm_mday = date.at("day").get<int>();
    parts.tm_hour = date.at("hours").get<int>();
    parts.tm_min = date.at("minutes").get<int>();
    parts.tm_sec = date.at("seconds").get<int>();
    // timegm takes the parts as UTC, where mktime would apply the local zone. An answer in the
    // zone set above would be 14 hours, or 50400 seconds, past the upper bound.
    const std::time_t answered = ::timegm(&parts);
    EXPECT_GE(answered, start);
    EXPECT_LE(answered, end);

    const auto health = server_->client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_P(EndpointTest, GiftListHoldsEachDevicesNewestGift) {
    // Without gifts the list is an empty object, not an error.
    EXPECT_EQ(bodyJson(server_->client().Get("/gifts.json")), nlohmann::json::object());
    // Two gifts for one device: the list must show the second as it is and not add them up, so
    // coins is 0 and not 500, and the id is 2.
    Gift first;
    first.deviceId = "1234567";
    first.coins = 500;
    (void)server_->storage().grant(first);
    Gift second;
    second.deviceId = "1234567";
    second.unlockStarSongs = true;
    (void)server_->storage().grant(second);
    const auto list = bodyJson(server_->client().Get("/gifts.json"));
    // Compares the whole document, so each field must be present even when it is false or zero,
    // and no further device or field may appear.
    const nlohmann::json expected = {{"1234567",
                                      {{"id", 2},
                                       {"coins", 0},
                                       {"notes", 0},
                                       {"unlockVideoSongs", false},
                                       {"unlockBonusSongs", false},
                                       {"unlockStarSongs", true},
                                       {"unlockAllSongs", false},
                                       {"unlockSongPlayer", false}}}};
    EXPECT_EQ(list, expected);
}

TEST_P(EndpointTest, CatalogueIsTheShippedOneUntilPublishedThenByteForByte) {
    const auto shipped = server_->client().Get("/config.json");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->status, 200);
    EXPECT_EQ(shipped->body, readFile(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"));
    // The shipped catalogue can stand in until something is published, but there is no such
    // substitute for the archive: 404 with a JSON message.
    const auto noArchive = server_->client().Get("/metadata.zip");
    ASSERT_TRUE(noArchive);
    EXPECT_EQ(noArchive->status, 404);
    EXPECT_TRUE(bodyJson(noArchive).contains("message"));

    // The odd spaces and blank line would be lost if the server parsed the catalogue and wrote it
    // out again.
    const std::string published = "{ \"settings\" : {\"versionNumber\": 9}   }\n\n";
    // The length is given because the constructor would otherwise stop at the first zero byte,
    // after four characters.
    const std::string archive("PK\x03\x04\0\0binary\xff", 14);
    // Catalogue version 9 with archive version 2. Both go in through one call, and the two
    // requests below must return them unchanged.
    ASSERT_EQ(server_->storage().publish({9, 2, published}, archive), PublishOutcome::Published);
    const auto config = server_->client().Get("/config.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->body, published);
    const auto zip = server_->client().Get("/metadata.zip");
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->status, 200);
    EXPECT_EQ(zip->body, archive);
    EXPECT_EQ(zip->get_header_value("Content-Type"), "application/zip");
}

// The game's first launch: login refused, register, login, no data, upload; a second
// installation logs in and gets the data.
TEST_P(EndpointTest, BackupRoundTrip) {
    const nlohmann::json credentials = {{"login", "G:player-1"}, {"password", "Xy7!pw"}};
    const auto refused = post("users/login", credentials);
    ASSERT_TRUE(refused);
    // An account that doesn't exist gets 401, the same status that a wrong password gets in the
    // refusal cases.
    EXPECT_EQ(refused->status, 401);
    const auto refusal = bodyJson(refused);
    EXPECT_FALSE(refusal.contains("user-token"));
    EXPECT_TRUE(refusal.contains("code"));

    const auto registered = post("users/register", {{"gameCenterID", "G:player-1"}, {"password", "Xy7!pw"}});
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->status, 200);
    const auto login = bodyJson(post("users/login", credentials));
    ASSERT_TRUE(login.contains("user-token")) << login.dump();
    const std::string objectId = login.at("objectId");
    // A missing data field, not an empty one, tells the game that there is no backup yet.
    EXPECT_FALSE(login.contains("data")) << "nothing uploaded yet";

    // The record is a text that itself holds escaped JSON. It must come back as the identical
    // string, so the server may not unpack or reorder it.
    const std::string record = R"({"totalPlayerNotes":5200,"songStatus":"{\"1\":3}"})";
    const auto uploaded = upload(objectId, login.at("user-token"), nlohmann::json{{"data", record}}.dump());
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->status, 200) << uploaded->body;

    const auto again = bodyJson(post("users/login", credentials));
    // The object id stays the same across logins, while the token changes.
    EXPECT_EQ(again.at("objectId"), objectId);
    EXPECT_EQ(again.at("data"), record);
    EXPECT_NE(again.at("user-token"), login.at("user-token")) << "every login gets a fresh token";

    // Passwords and tokens are kept only as digests.
    const auto stored = server_->storage().findUser(objectId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->passwordHash.find("Xy7!pw"), std::string::npos);
    // The stored text begins with the name of its scheme, which verification needs to read it
    // back.
    EXPECT_EQ(stored->passwordHash.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_FALSE(server_->storage().tokenOwner(login.at("user-token"), 0)) << "the token itself is not a key";
}

TEST_P(EndpointTest, RefusalsAreJsonAndChangeNothing) {
    const auto [mine, myToken] = signUp("me", "secret-1");
    const auto [theirs, theirToken] = signUp("them", "secret-2");
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    const std::string data = nlohmann::json{{"data", "{\"totalPlayerNotes\":1}"}}.dump();

    // send is a function so that each request goes out in the loop below, after both accounts
    // exist, and not while the table is being built.
    struct Case {
        const char* label;
        std::function<httplib::Result()> send;
        int status;
    };
    // 70 * 1024 is 71680 characters, which is over the accepted body size even before the JSON
    // around it is added.
    const std::string big(70 * 1024, 'x');
    // The statuses separate the reasons: 400 for a malformed request, 401 for missing or wrong
    // credentials, 403 for a valid token used on another player's record, 404 for an unknown path,
    // 409 for a name already taken and 413 for too much data.
    const std::vector<Case> cases = {
        {"wrong application id",
         [&] {
             return server_->client().Post(server_->backupPath("users/login", "other-app", REST_KEY),
                                           R"({"login":"me","password":"secret-1"})", "application/json");
         },
         401},
        {"wrong REST key",
         [&] {
             return server_->client().Post(server_->backupPath("users/login", APP_ID, "other-key"),
                                           R"({"login":"me","password":"secret-1"})", "application/json");
         },
         401},
        {"wrong password",
         [&] {
             return post("users/login", {{"login", "me"}, {"password", "secret-2"}});
         },
         401},
        {"login without a password",
         [&] {
             return post("users/login", {{"login", "me"}});
         },
         400},
        {"body that is not JSON",
         [&] {
             return server_->client().Post(server_->backupPath("users/login"),
                                           "{\"login\":", "application/json");
         },
         400},
        {"register taken",
         [&] {
             return post("users/register", {{"gameCenterID", "me"}, {"password", "p"}});
         },
         409},
        {"register with a number for id",
         [&] {
             return post("users/register", {{"gameCenterID", 5}, {"password", "p"}});
         },
         400},
        {"upload without a token", [&] { return upload(mine, "", data); }, 401},
        {"upload with a made-up token", [&] { return upload(mine, Secrets::newToken(), data); }, 401},
        {"upload with another user's token", [&] { return upload(mine, theirToken, data); }, 403},
        {"upload of a malformed id", [&] { return upload("not-an-object-id", myToken, data); }, 400},
        {"upload climbing out of the path", [&] { return upload("..%2F..", myToken, data); }, 404},
        {"upload without data", [&] { return upload(mine, myToken, R"({"other":"x"})"); }, 400},
        {"upload of data that is not a text", [&] { return upload(mine, myToken, R"({"data":{"a":1}})"); },
         400},
        {"upload too large",
         [&] {
             return upload(mine, myToken, nlohmann::json{{"data", big}}.dump());
         },
         413},
        {"unknown address", [&] { return server_->client().Get("/backup/" + std::string(APP_ID) + "/x"); },
         404},
        {"unknown operation",
         [&] {
             return server_->client().Post(server_->backupPath("users/logout"), "{}", "application/json");
         },
         404},
    };
    for (const Case& c : cases) {
        const auto answer = c.send();
        ASSERT_TRUE(answer) << c.label;
        EXPECT_EQ(answer->status, c.status) << c.label << ": " << answer->body;
        const auto body = bodyJson(answer);
        // Each refusal is a JSON object with a message, also where the path or the body size was
        // at fault and the operation itself had nothing to do.
        EXPECT_TRUE(body.is_object() && body.contains("message")) << c.label << ": " << answer->body;
        EXPECT_FALSE(body.contains("user-token")) << c.label;
    }
    // Neither player has had a successful upload, so data must still be unset for both, including
    // the one whose token was tried on the other's record.
    EXPECT_FALSE(server_->storage().findUser(mine)->data) << "no refused upload was stored";
    EXPECT_FALSE(server_->storage().findUser(theirs)->data);
}

TEST_P(EndpointTest, LogNamesOperationsButNeverKeysTokensPasswordsOrBodies) {
    const auto [objectId, token] = signUp("logged-player", "pass-word-42");
    (void)upload(objectId, token, nlohmann::json{{"data", "record-body-text"}}.dump());
    (void)server_->client().Get("/date");
    const std::string log = server_->log();
    // The application id, REST key and object id are part of the request path, so a log that wrote
    // the raw path would fail here, even if it left out headers and bodies.
    for (const std::string& secret :
         {std::string(APP_ID), std::string(REST_KEY), token, std::string("pass-word-42"),
          std::string("record-body-text"), objectId, std::string("logged-player")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
    // The log shows the operation without its prefix and puts <objectId> in place of the real id.
    // The space after the status ties the match to the complete number, with more following on the
    // line.
    EXPECT_NE(log.find("POST users/login 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("PUT users/<objectId> 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET date 200 "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(BothStorages, EndpointTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Postgres), storageName);

// Clients connecting all at once (players starting the game together) are all answered,
// not dropped from a short listen queue.
TEST(Connections, ABurstOfClientsIsAnsweredInFull) {
    TempDir dir;
    ServerSettings settings = testSettings(StorageKind::Sqlite, dir);
    // With 256 clients there are four for each of the 64 workers, so many connections have to wait
    // their turn instead of being refused.
    settings.workers = 64;
    RunningServer server(settings);
    constexpr int CLIENTS = 256;
    std::atomic<int> ready{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < CLIENTS; ++i) {
        // Each thread makes its own client; the counters are shared and therefore atomic.
        threads.emplace_back([&] {
            auto client = server.client();
            ++ready;
            // A simple barrier: no thread sends until all 256 are ready, so the connections arrive
            // close together and not spread over the time it takes to start the threads.
            while (ready < CLIENTS) {
                std::this_thread::yield();
            }
            const auto answer = client.Get("/health");
            if (answer && answer->status == 200) {
                ++answered;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Requires all of them; a single dropped connection leaves the count short.
    EXPECT_EQ(answered, CLIENTS);
}

TEST(TokenLifetime, AnExpiredTokenIsRefused) {
    TempDir dir;
    ServerSettings settings = testSettings(StorageKind::Sqlite, dir);
    // Has to be set before the server starts, since the server is built from these settings.
    settings.tokenLifetimeSeconds = 1;
    RunningServer server(settings);
    auto client = server.client();
    (void)client.Post(server.backupPath("users/register"), R"({"gameCenterID":"p","password":"w"})",
                      "application/json");
    const auto login = bodyJson(
        client.Post(server.backupPath("users/login"), R"({"login":"p","password":"w"})", "application/json"));
    const httplib::Headers headers{{"user-token", login.value("user-token", "")}};
    const std::string path = server.backupPath("users/" + login.value("objectId", ""));
    // The control: the same request with the same token works while it is fresh, so the later 401
    // can be put down to its age.
    const auto fresh = client.Put(path, headers, R"({"data":"1"})", "application/json");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    // 2.1 seconds exceed the lifetime of one second even on a clock that counts whole seconds,
    // which will have advanced by at least 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto stale = client.Put(path, headers, R"({"data":"2"})", "application/json");
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 401);
    // The first record is still there, so the late upload was turned away before it wrote
    // anything.
    EXPECT_EQ(server.storage().findUser(login.value("objectId", ""))->data, "1");
}

TEST(Https, ServesWithTheGivenCertificate) {
    TempDir dir;
    const auto cert = dir.path() / "cert.pem";
    const auto key = dir.path() / "key.pem";
    // Makes a throwaway self-signed certificate for the loopback address. It needs the openssl
    // program on the PATH; -nodes leaves the key unencrypted, so the server can load it without a
    // passphrase.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key.string() +
        " -out " + cert.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ServerSettings settings = testSettings(StorageKind::Sqlite, dir);
    settings.cert = cert.string();
    settings.key = key.string();
    RunningServer server(settings);
    httplib::SSLClient client("127.0.0.1", server.port());
    // A self-signed certificate is its own authority, so the client is given that very file to
    // check against. With verification on, the request succeeds only if the server presents this
    // certificate.
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    const auto answer = client.Get("/health");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    // The plain client gets no HTTP answer at all, hence an empty result and not an error status.
    EXPECT_FALSE(server.client().Get("/health")) << "plain HTTP is not spoken on an HTTPS port";
}

TEST(Passwords, SaltedSlowHashesVerifyOnlyTheirPassword) {
    const PasswordHasher hasher;
    const std::string first = hasher.hash("correct horse");
    const std::string second = hasher.hash("correct horse");
    EXPECT_NE(first, second) << "salted: the same password hashes differently";
    // The stored text carries its number of rounds between dollar signs, here the default of a
    // hasher built without arguments.
    EXPECT_NE(first.find("$120000$"), std::string::npos);
    EXPECT_TRUE(hasher.verify("correct horse", first));
    // A hasher set to 5 rounds still verifies a text made with 120000, so changing the setting
    // doesn't lock out existing players.
    EXPECT_TRUE(PasswordHasher(5).verify("correct horse", second)) << "the rounds come from the stored text";
    EXPECT_FALSE(hasher.verify("correct horsf", first));
    // An empty text, zero rounds, an unknown scheme and a salt that isn't hexadecimal: each must
    // give a plain false, not an exception or a match.
    for (const char* broken : {"", "pbkdf2-sha256$0$00$00", "md5$1$00$00", "pbkdf2-sha256$10$zz$00"}) {
        EXPECT_FALSE(hasher.verify("x", broken)) << broken;
    }
}

} // namespace
} // namespace keyrush::server::testing
