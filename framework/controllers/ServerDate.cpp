/*
 * Keeps a date obtained over HTTP and moves it forward with a monotonic counter. A fetch either
 * sends a request or advances the held date, and its result reaches the game object through one of
 * two hooks. A failed date request is followed by a second request that only decides which message
 * is logged. The generation number ties callbacks to the fetch that started them, and date and
 * fetchTime form a pair: the date is the one that held when the counter read fetchTime.
 */
#include "framework/controllers/ServerDate.hpp"

#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/net/HttpClient.hpp"

#include <array>
#include <chrono>
#include <ctime>
#include <limits>

HALCYON_REGISTER_CLASS(halcyon::ServerDate, "halcyon.controllers::ServerDate")

namespace halcyon {

namespace {
// The start point is fixed on the first call, so readings begin near zero and never run backwards.
double steadyMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

ServerDate::ServerDate()
    : nowMilliseconds_(steadyMilliseconds) {}

// The request callbacks capture a raw this, so a request still open has to be cancelled before the
// object goes.
ServerDate::~ServerDate() {
    if (http_ && request_.valid()) {
        http_->cancel(request_);
    }
}

void ServerDate::setHttpClient(std::shared_ptr<platform::HttpClient> client) {
    // Done while http_ is still the old client, because the open handle has to be cancelled on the
    // client that issued it. The held date goes as well.
    reset();
    http_ = std::move(client);
}

void ServerDate::setMonotonicClock(std::function<double()> nowMilliseconds) {
    nowMilliseconds_ =
        nowMilliseconds ? std::move(nowMilliseconds) : std::function<double()>(steadyMilliseconds);
}

double ServerDate::now() const {
    return nowMilliseconds_();
}

// Force matters only while a request is in flight. With none open, a date held for ten minutes is
// advanced and not requested again, even with force set. After the reset below no date is left, so
// a forced restart always ends in a new request.
void ServerDate::fetch(bool force) {
    if (isFetching) {
        if (!force) {
            return;
        }
        reset();
    }
    if (!date || now() - fetchTime > REFRESH_AFTER_MS) {
        sendDateRequest();
    } else {
        advance();
    }
}

void ServerDate::sendDateRequest() {
    isFetching = true;
    // The callback keeps this number. reset() raises generation_, so an answer that arrives late
    // no longer matches and is ignored.
    const std::uint64_t generation = ++generation_;
    if (!http_ || DATE_ENDPOINT_URL.empty()) {
        // Nothing to ask: the same outcome as a dead connection.
        log("No connection!");
        date.reset();
        isFetching = false;
        reportError();
        return;
    }
    ++requestsSent;
    request_ = http_->getText(DATE_ENDPOINT_URL, [this, generation](const platform::HttpResult& result) {
        if (generation == generation_) {
            onDateAnswer(result);
        }
    });
}

void ServerDate::onDateAnswer(const platform::HttpResult& result) {
    request_ = {};
    if (!result.ok()) {
        // Tell a dead endpoint from a missing connection; the outcome is the same.
        if (CONNECTION_TEST_URL.empty()) {
            onConnectionTestAnswer(platform::HttpResult{});
            return;
        }
        // The number is reused, not raised: the connection test belongs to the same fetch, and one
        // reset() must silence either request.
        const std::uint64_t generation = generation_;
        ++requestsSent;
        request_ = http_->getText(CONNECTION_TEST_URL, [this, generation](const platform::HttpResult& test) {
            if (generation == generation_) {
                onConnectionTestAnswer(test);
            }
        });
        return;
    }
    if (auto parsed = parseAnswer(result.body)) {
        fetchTime = now();
        date = *parsed;
        log("Server date updated: " + utcText(*date));
    } else if (date) {
        // An unreadable answer does not cost the date already held; it is run forward on the
        // counter instead.
        advance();
        return; // advancing has reported already and cleared the flag
    }
    // Cleared before the hook, so a screen that fetches again from it is not turned away.
    isFetching = false;
    reportGot();
}

void ServerDate::onConnectionTestAnswer(const platform::HttpResult& result) {
    request_ = {};
    // Any answer at all, even an error page, means the connection works.
    log(result.outcome != platform::HttpResult::Outcome::TransportError ? "Date endpoint is offline!"
                                                                        : "No connection!");
    date.reset();
    isFetching = false;
    reportError();
}

// Adds the counter time passed since fetchTime and then moves fetchTime up, so the same stretch is
// not added twice. A date of 10:00:00 taken at 5000 ms and advanced at 65000 ms gains 60000 ms and
// becomes 10:01:00, with fetchTime at 65000.
void ServerDate::advance() {
    if (!date) {
        return;
    }
    isFetching = false;
    const double t = now();
    date = TimeSpan(t - fetchTime).add(*date);
    fetchTime = t;
    log("Adjusting current date: " + utcText(*date));
    reportGot();
}

ServerDate::Date ServerDate::clone() const {
    if (!date) {
        return {};
    }
    // Rounds down, so 10:00:30.750 gives 10:00:30. With no date held the result is a default Date,
    // which cannot be told from a real value; check date first.
    return std::chrono::floor<std::chrono::seconds>(*date);
}

void ServerDate::reset() {
    // Raised before the cancel, so a callback run from within cancel would already count as stale.
    ++generation_;
    if (http_ && request_.valid()) {
        http_->cancel(request_);
    }
    request_ = {};
    date.reset();
    isFetching = false;
}

std::optional<std::int64_t> ServerDate::dateMilliseconds() const {
    if (!date) {
        return std::nullopt;
    }
    return millisecondsOf(*date);
}

std::int64_t ServerDate::millisecondsOf(Date value) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(value.time_since_epoch()).count();
}

std::optional<ServerDate::Date> ServerDate::parseAnswer(std::string_view body) {
    const auto parsed = platform::JsonFile::parse(body);
    if (!parsed.ok() || !parsed.value().is_object()) {
        return std::nullopt;
    }
    const auto& json = parsed.value();
    // The order matters: the positions here are the indexes used to fill the calendar fields
    // below.
    const std::array<const char*, 6> keys{"year", "month", "day", "hours", "minutes", "seconds"};
    std::array<int, 6> fields{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto found = json.find(keys[i]);
        if (found == json.end() || !found->is_number_integer()) {
            return std::nullopt;
        }
        const auto value = found->get<std::int64_t>();
        // Far outside any calendar field; keeps the sums below from overflowing.
        if (value < -100000 || value > 100000) {
            return std::nullopt;
        }
        fields[i] = static_cast<int>(value);
    }
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    local.tm_year = fields[0] - 1900;
    local.tm_mon = fields[1] - 1;
    local.tm_mday = fields[2];
    local.tm_hour = fields[3];
    local.tm_min = fields[4];
    local.tm_sec = fields[5];
    // A negative value lets mktime work out whether daylight saving applies on that day. mktime
    // also carries excess fields over, so 32 January becomes 1 February.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime reports failure as -1, so the one real moment with that value, a second before 1970
    // in UTC, is refused too.
    if (seconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string ServerDate::utcText(Date value) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(value);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 64> text{};
    // strftime returns the length written, or 0 when the text does not fit; the usual 29
    // characters leave ample room in the buffer.
    const std::size_t length = std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return {text.data(), length};
}

void ServerDate::log(const std::string& message) const {
    if (Core::exists()) {
        Core::getInstance().log(*this, message);
    }
}

// Without a Core or a game object the result is dropped silently; the fields of this object are
// already up to date by then.
void ServerDate::reportGot() {
    if (Core::exists()) {
        if (auto* game = Core::getInstance().game()) {
            game->onServerDateGot();
        }
    }
}

void ServerDate::reportError() {
    if (Core::exists()) {
        if (auto* game = Core::getInstance().game()) {
            game->onServerDateError();
        }
    }
}

} // namespace halcyon
