// The development redirection of every service address, and headless frames that wait for
// their answers.
#include "platform/app/AppRunner.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/ServiceAddresses.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <atomic>
#include <chrono>

namespace keyrush::server::testing {
namespace {

using platform::AppOptions;
using platform::HttpClient;
using platform::HttpResult;
using platform::ServiceAddresses;

TEST(ServiceAddresses, RebaseKeepsPathAndQueryAndReplacesTheOrigin) {
    struct Case {
        const char* url;
        const char* base;
        const char* expected;
    };
    // The rows cover one rule each: path and query survive, a slash at the end of the base is not
    // doubled, a path in the base goes in front, a bare origin gains "/", an empty base changes
    // nothing, and text that is no URL comes back as it was. So /x?y=1 onto a base ending in
    // /prefix becomes /prefix/x?y=1.
    const Case cases[] = {
        {"http://127.0.0.1:8642/date", "http://127.0.0.1:5000", "http://127.0.0.1:5000/date"},
        {"http://127.0.0.1:8642/backup/app/key/users/login", "http://127.0.0.1:5000/",
         "http://127.0.0.1:5000/backup/app/key/users/login"},
        {"https://api.example.com/x?y=1", "http://127.0.0.1:5000/prefix",
         "http://127.0.0.1:5000/prefix/x?y=1"},
        {"https://example.com", "http://127.0.0.1:5000", "http://127.0.0.1:5000/"},
        {"http://127.0.0.1:8642/gifts.json", "", "http://127.0.0.1:8642/gifts.json"},
        {"not an address", "http://127.0.0.1:5000", "not an address"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServiceAddresses::rebase(c.url, c.base), c.expected) << c.url << " onto " << c.base;
    }
    // The last character is replaced and the rest kept, so "abcd" becomes "abc" plus the
    // replacement.
    EXPECT_EQ(ServiceAddresses::backendKey("abcd"),
              std::string("abc") + ServiceAddresses::BACKEND_KEY_REPLACEMENT);
    // SettingsTest expects 8642 as the server's default port too, so the two have to change
    // together.
    EXPECT_EQ(ServiceAddresses::defaultDateEndpointUrl(), "http://127.0.0.1:8642/date");
    EXPECT_EQ(ServiceAddresses::connectionTestUrl(), "http://127.0.0.1:8642/health");
}

TEST(ServiceAddresses, TheFlagTakesOnlyABaseAddress) {
    const auto options =
        AppOptions::parse(std::vector<std::string>{"--service-base-url", "http://127.0.0.1:5000"});
    EXPECT_EQ(options.serviceBaseUrl, "http://127.0.0.1:5000");
    // Refused in turn for a missing scheme, the ftp scheme, a missing host, a query, and a space
    // in the host.
    for (const char* bad : {"127.0.0.1:5000", "ftp://127.0.0.1", "http://", "http://h/x?q", "http://a b"}) {
        EXPECT_THROW((void)AppOptions::parse(std::vector<std::string>{"--service-base-url", bad}),
                     platform::OptionsError)
            << bad;
    }
}

// The shipped addresses name the shipped port; with the base set they reach the test's server.
TEST(ServiceAddresses, EveryRequestOfTheClientGoesToTheBase) {
    // Declared before the server so that it is destroyed after it, when nothing uses the data
    // folder any more.
    TempDir dir;
    RunningServer server(testSettings(StorageKind::Sqlite, dir));
    platform::HttpSettings settings;
    // The server's port is chosen at run time while both requests below name 8642, so they reach
    // it only if the client rebases them.
    settings.serviceBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    HttpClient client(settings);
    // Empty means no answer yet, which differs from an answer that reports an error.
    std::optional<HttpResult> date;
    std::optional<HttpResult> login;
    (void)client.getText(ServiceAddresses::defaultDateEndpointUrl(), [&](const HttpResult& r) { date = r; });
    (void)client.postJson("http://127.0.0.1:8642/backup/" + std::string(APP_ID) + "/" + REST_KEY +
                              "/users/login",
                          R"({"login":"nobody","password":"x"})", {{"application-type", "REST"}},
                          [&](const HttpResult& r) { login = r; });
    // One round may not finish both requests, so this repeats until both callbacks have run, or
    // gives up after 1000 rounds.
    for (int i = 0; i < 1000 && (!date || !login); ++i) {
        client.settle(100);
        client.step();
    }
    // Has to be an ASSERT, since the lines after it dereference both optionals.
    ASSERT_TRUE(date && login);
    EXPECT_TRUE(date->ok()) << date->message;
    EXPECT_TRUE(nlohmann::json::parse(date->body).contains("year")) << date->body;
    EXPECT_EQ(login->status, 401) << "a refused login, answered by the test's server";
}

// A loopback server whose answers take a given time.
class SlowServer {
public:
    // The port is bound before the thread starts, so base() is valid as soon as the constructor
    // returns. listen_after_bind() blocks while serving, hence the thread.
    SlowServer() {
        // The digits in the path are the delay in milliseconds: /after/400 sleeps for 400 ms, then
        // answers "late". The pattern admits digits only, so stoi has a number to read.
        server_.Get(R"(/after/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1])));
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SlowServer() {
        // Stopping makes listen_after_bind() return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }
    SlowServer(const SlowServer&) = delete;
    SlowServer& operator=(const SlowServer&) = delete;
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// However long an answer takes (within the limit), a headless run delivers it on the frame
// after the request, so runs repeat exactly; an answer past the limit does not hold frames.
TEST(HeadlessFrames, AnswersLandOnTheNextFrameWhateverTheirDelay) {
    SlowServer slow;
    // Four headless frames could be over long before a 400 ms answer, so it can match the
    // immediate one only if the run waits for it between frames.
    for (const int delayMs : {0, 400}) {
        auto options = AppOptions::parse(
            std::vector<std::string>{"--headless", "--size", "64x64", "--install-dir", KEYRUSH_SOURCE_DIR,
                                     "--frames", "4", "--service-base-url", slow.base()});
        platform::AppRunner runner(options);
        // Stays 0 if the callback never runs, so a lost answer fails the final check as well.
        std::uint64_t answeredOn = 0;
        runner.frameLoop().add(platform::FramePhase::Tasks, [&](double) {
            // The task runs on each frame, and this condition keeps it to a single request. The
            // address names the default port and reaches the slow server through the base set in
            // the options.
            if (runner.frame() == 1) {
                (void)runner.http().getText("http://127.0.0.1:8642/after/" + std::to_string(delayMs),
                                            [&](const HttpResult& r) {
                                                EXPECT_TRUE(r.ok()) << r.message;
                                                answeredOn = runner.frame();
                                            });
            }
        });
        ASSERT_EQ(runner.run(), 0);
        EXPECT_EQ(answeredOn, 2u) << "answer after " << delayMs << " ms";
    }
}

// One request that takes 1500 ms meets a limit of 200 ms, then one of 5000 ms. The first settle
// must return without cancelling it, leaving it pending with its callback not run, so that the
// second can still deliver the answer.
TEST(HeadlessFrames, SettleGivesUpOnARequestInFlightTooLong) {
    SlowServer slow;
    HttpClient client;
    bool answered = false;
    (void)client.getText(slow.base() + "/after/1500", [&](const HttpResult&) { answered = true; });
    client.settle(200);
    client.step();
    EXPECT_FALSE(answered) << "still in flight after the limit";
    EXPECT_EQ(client.pendingCount(), 1u);
    // About 1300 ms of the delay are left here, well inside this limit.
    client.settle(5000);
    client.step();
    EXPECT_TRUE(answered);
}

} // namespace
} // namespace keyrush::server::testing
