#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"
#include "framework/utils/TimeSpan.hpp"
#include "platform/net/HttpHandle.hpp"
#include "platform/net/ServiceAddresses.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class HttpClient;
struct HttpResult;
} // namespace platform

namespace halcyon {

// The trusted date: fetched from the date endpoint, then run on the monotonic counter between
// fetches, so setting the device clock gains the player nothing. Every answer goes to the
// application object's onServerDateGot / onServerDateError. At most one request is alive.
class ServerDate : public Object, public Singleton<ServerDate> {
public:
    using Date = TimeSpan::Date;

    // A held date older than this on the monotonic counter is fetched anew.
    static constexpr double REFRESH_AFTER_MS = TimeSpan::MILLISECONDS_IN_HOUR / 2.0;

    ServerDate();
    ~ServerDate() override;

    // Where requests go and how the monotonic counter (milliseconds since start) is read;
    // the runner sets both before the first fetch. Without a client, or with an empty endpoint,
    // every fetch fails at once; with an empty connection test a failure asks nothing more.
    void setHttpClient(std::shared_ptr<platform::HttpClient> client);
    void setMonotonicClock(std::function<double()> nowMilliseconds);

    void setEndpoint(std::string address) { DATE_ENDPOINT_URL = std::move(address); }
    void setConnectionTestUrl(std::string address) { CONNECTION_TEST_URL = std::move(address); }

    // Makes sure a current date will be reported: a request when none is held or the held one
    // is more than half an hour old, else the held one advanced. With force a request in
    // flight is dropped (with the date held) and a new one sent.
    void fetch(bool force = true);
    // The held date to the second. Only meaningful while a date is held.
    [[nodiscard]] Date clone() const;
    // Drops the date and closes the request in flight without a word to anyone.
    void reset();

    // The held date in milliseconds since 1970 (UTC), as the saved record keeps dates.
    [[nodiscard]] std::optional<std::int64_t> dateMilliseconds() const;
    [[nodiscard]] static std::int64_t millisecondsOf(Date date);
    // The six fields of an answer, in the device's time zone; none when a field is missing,
    // not an integer, or out of range.
    [[nodiscard]] static std::optional<Date> parseAnswer(std::string_view body);
    // "Thu, 24 Dec 2026 10:00:30 GMT".
    [[nodiscard]] static std::string utcText(Date date);

    // Used before the configuration names one; the build's setting.
    std::string DATE_ENDPOINT_URL =
        platform::ServiceAddresses::defaultDateEndpointUrl(); // NOLINT: as the program knows it
    // Asked only to tell a dead endpoint from no connection; the build's setting.
    std::string CONNECTION_TEST_URL = platform::ServiceAddresses::connectionTestUrl(); // NOLINT
    std::optional<Date> date;
    double fetchTime = 0.0;
    bool isFetching = false;
    // Requests sent (date and connection test), for whoever watches the traffic.
    int requestsSent = 0;

private:
    void sendDateRequest();
    void onDateAnswer(const platform::HttpResult& result);
    void onConnectionTestAnswer(const platform::HttpResult& result);
    void advance();
    void log(const std::string& message) const;
    [[nodiscard]] double now() const;
    static void reportGot();
    static void reportError();

    std::shared_ptr<platform::HttpClient> http_;
    std::function<double()> nowMilliseconds_;
    platform::HttpHandle request_;
    // Answers of a request that reset() closed must never be heard.
    std::uint64_t generation_ = 0;
};

} // namespace halcyon
