#pragma once

#include <chrono>
#include <cstdint>

namespace halcyon {

// A duration in milliseconds, as used by every timed rule and countdown.
class TimeSpan {
public:
    using Date = std::chrono::system_clock::time_point;

    static constexpr double MILLISECONDS_IN_DAY = 86400000.0;
    static constexpr double MILLISECONDS_IN_HOUR = 3600000.0;
    static constexpr double MILLISECONDS_IN_MINUTE = 60000.0;
    static constexpr double MILLISECONDS_IN_SECOND = 1000.0;

    explicit TimeSpan(double milliseconds = 0.0);

    static TimeSpan fromDates(Date a, Date b);
    static TimeSpan fromMilliseconds(double value);
    static TimeSpan fromSeconds(double value);
    static TimeSpan fromMinutes(double value);
    static TimeSpan fromHours(double value);
    static TimeSpan fromDays(double value);

    // Components, truncated toward zero; they keep the sign of the total.
    [[nodiscard]] std::int64_t days() const;
    [[nodiscard]] std::int64_t hours() const;
    [[nodiscard]] std::int64_t minutes() const;
    [[nodiscard]] std::int64_t seconds() const;
    [[nodiscard]] std::int64_t milliseconds() const;

    [[nodiscard]] double totalDays() const { return _totalMilliseconds / MILLISECONDS_IN_DAY; }
    [[nodiscard]] double totalHours() const { return _totalMilliseconds / MILLISECONDS_IN_HOUR; }
    [[nodiscard]] double totalMinutes() const { return _totalMilliseconds / MILLISECONDS_IN_MINUTE; }
    [[nodiscard]] double totalSeconds() const { return _totalMilliseconds / MILLISECONDS_IN_SECOND; }
    [[nodiscard]] double totalMilliseconds() const { return _totalMilliseconds; }

    [[nodiscard]] Date add(Date date) const;

    // Callers may overwrite the total directly (the countdown takes time off in place).
    double _totalMilliseconds = 0.0; // NOLINT: public by design

private:
    [[nodiscard]] std::int64_t whole(double unit) const;
};

} // namespace halcyon
