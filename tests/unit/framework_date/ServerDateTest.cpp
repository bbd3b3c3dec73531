/*
 * Checks how ServerDate obtains a date over HTTP, moves it on by a local counter and reports to
 * the game. A fetch() either sends a request or, while the held date is recent enough, advances
 * that date without one; both end in a hook on the game. The tests drive all of this by hand: a
 * local DateServer gives the answers, settle() moves the HTTP client, and nowMs is the counter. A
 * failed request leads to a second one, the connection test, which decides what is logged.
 */
#include "framework/controllers/ServerDate.hpp"

#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/net/HttpClient.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/DateServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halcyon {
namespace {

using date_server::DateServer;
using date_server::Fields;
using std::chrono::milliseconds;

// In milliseconds, the unit of the counter.
constexpr double kMinute = 60000.0;

// The application object as the date sees it: it counts the hooks.
class CountingGame : public Game {
public:
    using Game::Game;
    void onServerDateGot() override { ++got; }
    void onServerDateError() override { ++errors; }
    int got = 0;
    int errors = 0;
};

class ServerDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers are read in the device's time zone: nine hours east of UTC, no summer time.
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        // Tests share the process, so the date and hooks of an earlier test must be gone before
        // this one is set up.
        SingletonRegistry::instance().resetAll();
        game = std::make_shared<CountingGame>(CoreContext{});
        auto& core = Core::getInstance();
        core.setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
        core.setLogSink([this](const std::string& line) { log += line + "\n"; });
        http = std::make_shared<platform::HttpClient>();
        auto& date = ServerDate::getInstance();
        date.setHttpClient(http);
        // Reads nowMs at each call, so time stands still until a test changes it.
        date.setMonotonicClock([this] { return nowMs; });
        date.setEndpoint(server.url("/date"));
        date.setConnectionTestUrl(server.url("/alive"));
    }
    void TearDown() override {
        SingletonRegistry::instance().resetAll();
        game.reset();
        ::unsetenv("TZ");
        ::tzset();
    }

    // Moves the HTTP client on as frames would until no request is left (bounded by a count).
    void settle() {
        // The bound turns a lost answer into a failure instead of a hang. A connection test sent
        // while a failure is handled counts as pending too, so one settle() covers both requests.
        for (int i = 0; i < 3000 && http->pendingCount() > 0; ++i) {
            http->wait(10);
            http->step();
        }
        ASSERT_EQ(http->pendingCount(), 0U);
    }
    // A date fetched from the server and held.
    void holdDate(const Fields& fields = {}) {
        // The default fields are the moment in kChristmasEveMs. setDate() also replaces an
        // unreadable body set earlier.
        server.setDate(fields);
        ServerDate::getInstance().fetch();
        settle();
        ASSERT_TRUE(ServerDate::getInstance().date.has_value());
    }
    // Gives -1 when no date is held, which none of the expected times equals.
    static std::int64_t heldMs() { return ServerDate::getInstance().dateMilliseconds().value_or(-1); }
    // 2026-12-24 10:00:30 at nine hours east of UTC.
    static constexpr std::int64_t kChristmasEveMs = 1798074030000LL;

    DateServer server;
    std::shared_ptr<CountingGame> game;
    std::shared_ptr<platform::HttpClient> http;
    double nowMs = 1000.0;
    std::string log;
};

TEST_F(ServerDateTest, AnAnswerIsReadInTheDeviceTimeZoneAndReported) {
    auto& date = ServerDate::getInstance();
    date.fetch();
    EXPECT_TRUE(date.isFetching);
    settle();
    EXPECT_FALSE(date.isFetching);
    EXPECT_EQ(heldMs(), kChristmasEveMs);
    EXPECT_EQ(game->got, 1);
    EXPECT_EQ(game->errors, 0);
    EXPECT_NE(log.find("[HALCYON] [::ServerDate] Server date updated: Thu, 24 Dec 2026 01:00:30 GMT"),
              std::string::npos)
        << log;
}

// From a date fetched at counter 1000 ms: what a later fetch does.
TEST_F(ServerDateTest, ALaterFetchAdvancesOrAsksAgainByTheHalfHourRule) {
    struct Case {
        const char* label;
        double laterMs;
        bool asks;
    };
    // The limit is 30 x 60000 = 1800000 ms and is itself still inside: only at 1800001 ms does a
    // fetch ask again.
    const Case cases[] = {
        {"at once", 0.0, false},
        {"10 minutes later", 10 * kMinute, false},
        {"exactly half an hour later", 30 * kMinute, false},
        {"one millisecond past half an hour", 30 * kMinute + 1, true},
        {"31 minutes later", 31 * kMinute, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The singletons are new for each case, so client, counter and endpoint are set again. The
        // server goes on, which is why its requests are counted as a difference.
        SingletonRegistry::instance().resetAll();
        game = std::make_shared<CountingGame>(CoreContext{});
        auto& date = ServerDate::getInstance();
        date.setHttpClient(http);
        date.setMonotonicClock([this] { return nowMs; });
        date.setEndpoint(server.url("/date"));
        nowMs = 1000.0;
        holdDate();
        const int asked = server.dateRequests;
        // The server's clock has moved on by a day: an answer would show it.
        server.setDate(Fields{.day = 25});
        nowMs += c.laterMs;
        date.fetch();
        EXPECT_EQ(date.isFetching, c.asks);
        settle();
        EXPECT_EQ(server.dateRequests - asked, c.asks ? 1 : 0);
        // One hook call comes from holdDate() and one from the fetch under test, whether it asked
        // or advanced.
        EXPECT_EQ(game->got, 2) << "every fetch is answered once";
        // An answer shows the server's next day, 86400000 ms on, while an advance adds just the
        // time that passed, such as 600000 ms for ten minutes.
        const std::int64_t expected =
            c.asks ? kChristmasEveMs + 86400000LL : kChristmasEveMs + static_cast<std::int64_t>(c.laterMs);
        EXPECT_EQ(heldMs(), expected);
        EXPECT_DOUBLE_EQ(date.fetchTime, nowMs) << "the counter reading moves with the date";
    }
}

TEST_F(ServerDateTest, AdvancingRunsOnTheCounterAndLogsIt) {
    holdDate();
    nowMs += 10 * kMinute;
    ServerDate::getInstance().fetch();
    nowMs += 10 * kMinute;
    ServerDate::getInstance().fetch(); // 20 minutes after the request, 10 after the advance
    EXPECT_EQ(heldMs(), kChristmasEveMs + 20 * 60000);
    EXPECT_EQ(server.dateRequests, 1);
    EXPECT_NE(log.find("Adjusting current date: Thu, 24 Dec 2026 01:20:30 GMT"), std::string::npos) << log;
    // 25 more minutes: 35 since the request, but only 25 since the last advance.
    nowMs += 25 * kMinute;
    // The three steps add up to 45 minutes since the request, but each advance also moved
    // fetchTime. The half-hour rule therefore sees 25 minutes, and no request is sent.
    ServerDate::getInstance().fetch();
    EXPECT_FALSE(ServerDate::getInstance().isFetching);
    EXPECT_EQ(server.dateRequests, 1);
}

TEST_F(ServerDateTest, TwoQuickFetchesCloseTheFirstRequestAndDropTheDateHeld) {
    holdDate();
    // Past the half hour, so the first fetch below sends a request instead of advancing.
    nowMs += 31 * kMinute;
    auto& date = ServerDate::getInstance();
    const int sentBefore = date.requestsSent;
    date.fetch();
    ASSERT_TRUE(date.isFetching);
    EXPECT_TRUE(date.date.has_value()) << "the date stays held while it is asked anew";
    date.fetch();
    EXPECT_FALSE(date.date.has_value()) << "the forced second fetch drops it";
    EXPECT_TRUE(date.isFetching);
    EXPECT_EQ(date.requestsSent - sentBefore, 2);
    EXPECT_EQ(http->pendingCount(), 1U) << "the first request is closed";
    settle();
    // The first of the two came from holdDate(); the closed request must not report anything.
    EXPECT_EQ(game->got, 2) << "one answer for the two fetches";
    EXPECT_EQ(heldMs(), kChristmasEveMs);

    // Without force a request in flight is left alone.
    nowMs += 31 * kMinute;
    date.fetch();
    date.fetch(false);
    EXPECT_TRUE(date.date.has_value());
    EXPECT_EQ(http->pendingCount(), 1U);
    // Lets the last request finish while the fixture is still there.
    settle();
}

TEST_F(ServerDateTest, AFailedRequestTellsADeadEndpointFromNoConnectionAndDropsTheDate) {
    struct Case {
        const char* label;
        bool endpointAnswersWithAnError;
        bool testSiteUp;
        const char* logged;
    };
    const Case cases[] = {
        {"endpoint refused, connection up", false, true, "Date endpoint is offline!"},
        {"endpoint says 503, connection up", true, true, "Date endpoint is offline!"},
        {"endpoint refused, connection down", false, false, "No connection!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto& date = ServerDate::getInstance();
        date.setEndpoint(server.url("/date"));
        // Each case starts from a held date, so its loss can be seen. After the 503 case this also
        // relies on setDate() to make the server answer normally again.
        holdDate();
        log.clear();
        const int errorsBefore = game->errors;
        const int gotBefore = game->got;
        const int port = loopback::closedPort();
        if (c.endpointAnswersWithAnError) {
            server.setStatus(503);
        } else {
            date.setEndpoint("http://127.0.0.1:" + std::to_string(port) + "/date");
        }
        date.setConnectionTestUrl(c.testSiteUp ? server.url("/alive")
                                               : "http://127.0.0.1:" + std::to_string(port) + "/alive");
        const int alive = server.aliveRequests;
        nowMs += 31 * kMinute;
        date.fetch();
        settle();
        // The test site is asked once per failure. When it is down, its address is the closed port
        // and the server sees nothing.
        EXPECT_EQ(server.aliveRequests - alive, c.testSiteUp ? 1 : 0);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_FALSE(date.date.has_value());
        EXPECT_FALSE(date.isFetching);
        // The two failures, date request and connection test, still make a single error hook.
        EXPECT_EQ(game->errors - errorsBefore, 1);
        EXPECT_EQ(game->got, gotBefore);
        // The next fetch asks again, since no date is held.
        date.fetch();
        EXPECT_TRUE(date.isFetching);
        // Closes the request just sent without calling a hook, so the next case starts with
        // nothing in flight and no date.
        date.reset();
    }
}

TEST_F(ServerDateTest, AnUnreadableAnswerKeepsAndAdvancesTheHeldDateAndIsStillReported) {
    struct Case {
        const char* label;
        std::string body;
    };
    // These answers all arrive with a good status, so they are not failed requests: the held date
    // is kept and no connection test is needed.
    const Case cases[] = {
        {"not JSON", "<html>maintenance</html>"},
        {"a field missing", R"({"year":2026,"month":12,"day":24,"hours":10,"minutes":0})"},
        {"a field not an integer",
         R"({"year":2026,"month":"12","day":24,"hours":10,"minutes":0,"seconds":1})"},
        {"an absurd year", R"({"year":99999999999,"month":12,"day":24,"hours":10,"minutes":0,"seconds":1})"},
        {"nested too deep", std::string(5000, '[') + std::string(5000, ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SingletonRegistry::instance().resetAll();
        game = std::make_shared<CountingGame>(CoreContext{});
        auto& date = ServerDate::getInstance();
        date.setHttpClient(http);
        date.setMonotonicClock([this] { return nowMs; });
        date.setEndpoint(server.url("/date"));
        // Without a held date the hook runs and finds none.
        server.setBody(c.body);
        date.fetch();
        settle();
        // The hook means that the fetch is over, not that a date is there; a game has to look
        // before it uses one.
        EXPECT_EQ(game->got, 1);
        EXPECT_FALSE(date.date.has_value());
        EXPECT_FALSE(date.isFetching);
        // With one, it is advanced by the counter instead.
        holdDate();
        // Set again because holdDate() has put a readable date in its place.
        server.setBody(c.body);
        nowMs += 40 * kMinute;
        date.fetch();
        settle();
        EXPECT_EQ(heldMs(), kChristmasEveMs + 40 * 60000);
        // One call without a date, one from holdDate() and one for the unreadable answer.
        EXPECT_EQ(game->got, 3);
        EXPECT_FALSE(date.isFetching);
    }
}

TEST_F(ServerDateTest, ResetClosesTheRequestWithoutAWordAndCloneDropsMilliseconds) {
    auto& date = ServerDate::getInstance();
    date.fetch();
    date.reset();
    EXPECT_FALSE(date.isFetching);
    EXPECT_EQ(http->pendingCount(), 0U);
    settle();
    EXPECT_EQ(game->got, 0);
    EXPECT_EQ(game->errors, 0);

    holdDate();
    nowMs += 1234.0; // advanced by 1.234 s
    date.fetch();
    // The advance keeps the full 1234 ms, while the clone is cut to whole seconds and shows 1000.
    EXPECT_EQ(heldMs(), kChristmasEveMs + 1234);
    EXPECT_EQ(ServerDate::millisecondsOf(date.clone()), kChristmasEveMs + 1000);
}

TEST_F(ServerDateTest, ResetWhileTheConnectionIsTestedKeepsTheNextAnswer) {
    // A connection test still out when a forced fetch starts anew must not drop the new date.
    auto& date = ServerDate::getInstance();
    date.setEndpoint("http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/date");
    date.fetch();
    // Until the failure is in and the connection test sent.
    for (int i = 0; i < 3000 && date.requestsSent < 2; ++i) {
        http->wait(10);
        http->step();
    }
    date.setEndpoint(server.url("/date"));
    // Replaces the connection test. If its result were still handled, it would add an error and
    // drop the date fetched here.
    date.fetch();
    settle();
    EXPECT_EQ(heldMs(), kChristmasEveMs);
    EXPECT_EQ(game->errors, 0);
    EXPECT_EQ(game->got, 1);
}

TEST_F(ServerDateTest, WithoutAnHttpClientOrAnEndpointEveryFetchFailsAtOnce) {
    auto& date = ServerDate::getInstance();
    date.setEndpoint("");
    // No settle() is needed: the error hook is called before fetch() returns, and the state is not
    // left fetching.
    date.fetch();
    EXPECT_FALSE(date.isFetching);
    EXPECT_EQ(game->errors, 1);
    EXPECT_EQ(date.requestsSent, 0);
    date.setEndpoint(server.url("/date"));
    date.setHttpClient(nullptr);
    date.fetch();
    EXPECT_FALSE(date.isFetching);
    EXPECT_FALSE(date.date.has_value());
    EXPECT_EQ(game->errors, 2);
    EXPECT_EQ(server.dateRequests, 0);
}

TEST_F(ServerDateTest, WithoutAConnectionTestAFailureAsksNothingMore) {
    auto& date = ServerDate::getInstance();
    date.setEndpoint("http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/date");
    date.setConnectionTestUrl("");
    date.fetch();
    settle();
    // With no test address the failure is final after one request, and it is logged as a missing
    // connection because nothing showed otherwise.
    EXPECT_EQ(date.requestsSent, 1);
    EXPECT_EQ(server.aliveRequests, 0);
    EXPECT_NE(log.find("No connection!"), std::string::npos) << log;
    EXPECT_EQ(game->errors, 1);
}

TEST_F(ServerDateTest, ASecondInstanceIsRefused) {
    (void)ServerDate::getInstance();
    // The instance made above exists already, so constructing one directly must throw.
    EXPECT_THROW({ ServerDate another; }, std::logic_error);
}

} // namespace
} // namespace halcyon
