/*
 * Tests the HTTP client against real servers on the loopback address, over plain HTTP and TLS.
 * Server handlers run on their own threads, and what they record is shared with the test under a
 * mutex. The client is driven by the test: a request is started, then wait and step are called in
 * turn until its callback has delivered a result. The tests cover content, headers, failures,
 * cancelling, limits, redirects and certificates.
 */
#include "platform/net/HttpClient.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// A loopback server run by the test, recording what the requests carried.
class LoopbackServer {
public:
    // Handlers are registered before the listening thread starts, so no request can meet a
    // half-built table.
    LoopbackServer() {
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, player", "text/plain");
        });
        server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            // The explicit length keeps the NUL in the middle; built from the pointer alone, the
            // string would end after "PNG".
            res.set_content(std::string("\x89PNG\0\1\2\xff", 8), "application/octet-stream");
        });
        server_.Get("/hop",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        server_.Get("/plain", [this](const httplib::Request&, httplib::Response& res) {
            const std::lock_guard lock(mutex_);
            ++plainAnswers;
            res.set_content("in the clear", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        // Runs on a server thread, so it fills the public fields under the mutex; tests read them
        // back through locked().
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard lock(mutex_);
            method = req.method;
            apiKey = req.get_header_value("application-id");
            contentType = req.get_header_value("Content-Type");
            body = req.body;
            // Different success codes for POST and PUT let a test see that the client passes on
            // the server's status and does not assume 200.
            res.status = req.method == "POST" ? 201 : 200;
            res.set_content(R"({"objectId":"abc"})", "application/json");
        };
        server_.Post("/users/register", record);
        server_.Put("/users/abc", record);
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            slowArrived = true;
            // Waiting gives up the mutex, so the test can still use locked() and release() while
            // this request hangs. The 20 s bound lets the handler end even if nobody releases it.
            released_.wait_for(lock, std::chrono::seconds(20), [this] { return slowReleased; });
            res.set_content("late", "text/plain");
            slowAnswered = true;
        });
        // Binding happens here and not on the thread, so the port is known by the time the
        // constructor returns and url() can use it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        // Comes first because a handler still waiting in /slow would hold up the shutdown for as
        // long as its 20 s bound. The join must follow stop(), and without it the destructor of a
        // running std::thread would end the program.
        release();
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            // Set under the mutex, so that the waiting handler cannot miss the change between
            // testing its condition and going to sleep.
            slowReleased = true;
        }
        released_.notify_all();
    }
    // Runs f with the mutex held and returns its result. The mutex is not recursive, so f must not
    // call locked() or release() itself.
    template <class F> auto locked(F f) {
        const std::lock_guard lock(mutex_);
        return f();
    }

    std::string method, apiKey, contentType, body;
    bool slowArrived = false;
    bool slowReleased = false;
    bool slowAnswered = false;
    int plainAnswers = 0;

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable released_;
    int port_ = 0;
    std::thread thread_;
};

// Steps the client as frames would until `done` (bounded by a count, not by time).
template <class Done> void pumpUntil(HttpClient& client, Done done) {
    // The loop may give up after 3000 rounds with `done` still false, so callers check the outcome
    // afterwards.
    for (int i = 0; i < 3000 && !done(); ++i) {
        client.wait(10);
        client.step();
    }
}

// Turns a callback request into a plain call: `start` receives the callback, hands it to the
// client, and the client is pumped until the result is in.
HttpResult fetch(HttpClient& client, const std::function<HttpHandle(HttpClient::Callback)>& start) {
    std::optional<HttpResult> result;
    start([&](const HttpResult& r) { result = r; });
    pumpUntil(client, [&] { return result.has_value(); });
    EXPECT_TRUE(result.has_value());
    // If nothing arrived, the expectation above has already failed; the default result lets the
    // test carry on without reading an empty optional.
    return result.value_or(HttpResult{});
}

TEST(HttpClientTest, GetsTextAndBytes) {
    LoopbackServer server;
    HttpClient client;
    const auto text = fetch(client, [&](auto cb) { return client.getText(server.url("/text"), cb); });
    EXPECT_TRUE(text.ok()) << text.message;
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, "hello, player");
    const auto bytes = fetch(client, [&](auto cb) { return client.getBytes(server.url("/bytes"), cb); });
    EXPECT_TRUE(bytes.ok());
    // Compares all eight bytes, so a body cut at the NUL or altered above 0x7F is noticed.
    EXPECT_EQ(bytes.bytes(), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2, 0xff}));
    // Finished requests must be dropped from the client once their callbacks have run.
    EXPECT_EQ(client.pendingCount(), 0U);
}

TEST(HttpClientTest, PostsAndPutsJsonWithTheirHeaders) {
    LoopbackServer server;
    HttpClient client;
    const HttpClient::Headers headers{{"application-id", "APP-123"}};
    const auto posted = fetch(client, [&](auto cb) {
        return client.postJson(server.url("/users/register"), R"({"email":"a@b.c"})", headers, cb);
    });
    EXPECT_TRUE(posted.ok()) << posted.message;
    EXPECT_EQ(posted.status, 201);
    EXPECT_EQ(posted.body, R"({"objectId":"abc"})");
    // The fields were written on the server's thread, so even after the answer has arrived they
    // are read under its mutex.
    server.locked([&] {
        EXPECT_EQ(server.method, "POST");
        EXPECT_EQ(server.apiKey, "APP-123");
        EXPECT_EQ(server.contentType, "application/json");
        EXPECT_EQ(server.body, R"({"email":"a@b.c"})");
        return 0;
    });
    const auto put = fetch(client, [&](auto cb) {
        return client.putJson(server.url("/users/abc"), R"({"data":"{}"})", headers, cb);
    });
    EXPECT_TRUE(put.ok()) << put.message;
    server.locked([&] {
        EXPECT_EQ(server.method, "PUT");
        EXPECT_EQ(server.apiKey, "APP-123");
        EXPECT_EQ(server.body, R"({"data":"{}"})");
        return 0;
    });
}

TEST(HttpClientTest, NotFoundAndRefusedAreTheFailuresTheyAre) {
    LoopbackServer server;
    HttpClient client;
    const auto missing = fetch(client, [&](auto cb) { return client.getText(server.url("/missing"), cb); });
    // HttpError means that the server did answer: its status and body stay available next to the
    // message.
    EXPECT_EQ(missing.outcome, HttpResult::Outcome::HttpError);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such thing");
    EXPECT_FALSE(missing.message.empty());

    const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/x";
    const auto refused = fetch(client, [&](auto cb) { return client.getText(refusedUrl, cb); });
    EXPECT_EQ(refused.outcome, HttpResult::Outcome::TransportError);
    // No HTTP answer was received, so there is no status to report and it stays 0.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.message.empty());
}

TEST(HttpClientTest, RefusesOtherSchemesAndHeaderInjection) {
    HttpClient client;
    const auto file = fetch(client, [&](auto cb) { return client.getText("file:///etc/passwd", cb); });
    EXPECT_EQ(file.outcome, HttpResult::Outcome::TransportError);
    EXPECT_TRUE(file.body.empty());
    const auto injected = fetch(client, [&](auto cb) {
        // The line break in the value would start a second header on the wire.
        return client.postJson("http://127.0.0.1:1/", "{}", {{"X-Key", "a\r\nX-Evil: 1"}}, cb);
    });
    EXPECT_EQ(injected.outcome, HttpResult::Outcome::TransportError);
    // A failed connection would also give TransportError. The header's name in the message shows
    // that the request was refused because of this value.
    EXPECT_NE(injected.message.find("X-Key"), std::string::npos);
}

TEST(HttpClientTest, CancelledRequestNeverCallsBack) {
    LoopbackServer server;
    HttpClient client;
    int calls = 0;
    const HttpHandle slow = client.getText(server.url("/slow"), [&](const HttpResult&) { ++calls; });
    // Cancels only after the server has the request in hand, so the test covers a transfer in
    // progress and not one that was still queued.
    pumpUntil(client, [&] { return server.locked([&] { return server.slowArrived; }); });
    ASSERT_TRUE(server.locked([&] { return server.slowArrived; }));
    EXPECT_TRUE(client.cancel(slow));
    EXPECT_FALSE(client.isPending(slow));
    server.release();
    // Keep the frames going past the moment the answer was sent.
    pumpUntil(client, [&] { return server.locked([&] { return server.slowAnswered; }); });
    // Completing another request on the same client takes it through more steps, in which a late
    // callback of the cancelled one would show up in `calls`.
    std::optional<HttpResult> after;
    client.getText(server.url("/text"), [&](const HttpResult& r) { after = r; });
    pumpUntil(client, [&] { return after.has_value(); });
    EXPECT_TRUE(after.has_value());
    EXPECT_EQ(calls, 0);
    // The handle stays dead: cancelling it a second time reports that there was nothing to cancel.
    EXPECT_FALSE(client.cancel(slow));
}

TEST(HttpClientTest, TimeOutAndOversizedAnswerAreTransportErrors) {
    LoopbackServer server;
    HttpSettings impatient;
    // Far below the 20 s for which the /slow handler may wait, so the client's limit is reached
    // first.
    impatient.timeoutMs = 200; // the slow answer only comes when released
    HttpClient client(impatient);
    const auto late = fetch(client, [&](auto cb) { return client.getText(server.url("/slow"), cb); });
    EXPECT_EQ(late.outcome, HttpResult::Outcome::TransportError);
    EXPECT_NE(late.message.find("timed out"), std::string::npos) << late.message;
    // Lets the hanging handler finish now that the client has given up.
    server.release();

    HttpSettings small;
    // "hello, player" is 13 bytes, so the answer goes over the limit; the part already received
    // must not be handed out as a body.
    small.maxResponseBytes = 5;
    HttpClient limited(small);
    const auto big = fetch(limited, [&](auto cb) { return limited.getText(server.url("/text"), cb); });
    EXPECT_EQ(big.outcome, HttpResult::Outcome::TransportError);
    EXPECT_NE(big.message.find("larger than 5 bytes"), std::string::npos) << big.message;
    EXPECT_TRUE(big.body.empty());
}

// A self-signed certificate for 127.0.0.1, made for one test; false when openssl cannot.
bool makeCertificate(const std::filesystem::path& key, const std::filesystem::path& cert) {
    // The address is also given as a subjectAltName because clients match an IP in the URL against
    // that field. The -nodes option leaves the key without a passphrase, so the server can load it
    // unattended.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                "-days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What was asked over https never travels in the clear: a redirect to http is refused (and
// nothing is sent there), while redirects within one scheme are still followed.
TEST(HttpClientTest, ARedirectThatDropsTlsIsRefused) {
    LoopbackServer plain;
    HttpClient client;
    // The counterpart to the refusal below: a redirect from http to http on the same server is
    // followed to its end.
    const auto hopped = fetch(client, [&](auto cb) { return client.getText(plain.url("/hop"), cb); });
    EXPECT_TRUE(hopped.ok()) << hopped.message;
    EXPECT_EQ(hopped.body, "hello, player");

    TempFolder temp;
    const auto key = temp.path() / "key.pem";
    const auto cert = temp.path() / "cert.pem";
    if (!makeCertificate(key, cert)) {
        // Skipping returns from the test here, while no TLS server thread exists that would need
        // joining.
        GTEST_SKIP() << "openssl could not make a test certificate";
    }
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    // The handler uses `plain` by reference from the server's thread; `plain` is declared earlier
    // and so outlives this server.
    server.Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.url("/plain"));
    });
    server.Get("/up", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/secure"); });
    server.Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    // From here to the join the checks are EXPECT ones. A failing ASSERT would return at once and
    // destroy a thread that is still joinable, which ends the whole program.
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    {
        HttpSettings trusting;
        // Trusting the test's certificate lets the TLS handshake succeed, so what gets refused is
        // the redirect and not the server.
        trusting.caBundle = cert.string();
        HttpClient secure(trusting);
        const auto refused = fetch(secure, [&](auto cb) { return secure.getText(base + "/down", cb); });
        EXPECT_EQ(refused.outcome, HttpResult::Outcome::TransportError);
        EXPECT_NE(refused.message.find("leaves https"), std::string::npos) << refused.message;
        EXPECT_TRUE(refused.body.empty());
        // Shows that the plain server was never asked, which an error result alone would not
        // prove.
        EXPECT_EQ(plain.locked([&] { return plain.plainAnswers; }), 0);
        // The Location "/secure" is relative and so stays on https, which the same client must
        // follow.
        const auto followed = fetch(secure, [&](auto cb) { return secure.getText(base + "/up", cb); });
        EXPECT_TRUE(followed.ok()) << followed.message;
        EXPECT_EQ(followed.body, "secure");
    }
    server.stop();
    thread.join();
}

TEST(HttpClientTest, UntrustedCertificateIsRefusedTrustedOneAccepted) {
    TempFolder temp;
    const auto key = temp.path() / "key.pem";
    const auto cert = temp.path() / "cert.pem";
    if (!makeCertificate(key, cert)) {
        GTEST_SKIP() << "openssl could not make a test certificate";
    }
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/text";

    {
        // Clients close their kept-alive connections when they go, before the server stops.
        HttpClient strangers;
        // Default settings do not know the self-signed certificate, so the connection has to fail
        // before any body is received.
        const auto refused = fetch(strangers, [&](auto cb) { return strangers.getText(url, cb); });
        EXPECT_EQ(refused.outcome, HttpResult::Outcome::TransportError);
        EXPECT_TRUE(refused.body.empty());

        HttpSettings trusting;
        // The one setting that differs from the refused client: the self-signed certificate serves
        // as its own authority.
        trusting.caBundle = cert.string();
        HttpClient friends(trusting);
        const auto accepted = fetch(friends, [&](auto cb) { return friends.getText(url, cb); });
        EXPECT_TRUE(accepted.ok()) << accepted.message;
        EXPECT_EQ(accepted.body, "secure");
    }
    // The server must stop first, as the thread returns from listen_after_bind only then and the
    // join would otherwise wait forever.
    server.stop();
    thread.join();
}

} // namespace
} // namespace platform
