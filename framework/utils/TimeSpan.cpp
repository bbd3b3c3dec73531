/*
 * Converts between milliseconds, clock dates and parts from days down to milliseconds. The
 * factories scale their unit to milliseconds and share one constructor; the part getters work from
 * the current total on each call, so a total changed in place shows up at once.
 */
#include "framework/utils/TimeSpan.hpp"

#include <cmath>

namespace halcyon {

// Fractions go down, not toward zero: 1.9 becomes 1 and -0.5 becomes -1.
TimeSpan::TimeSpan(double milliseconds)
    : _totalMilliseconds(std::floor(milliseconds)) {}

TimeSpan TimeSpan::fromDates(Date a, Date b) {
    // Positive when b is the later date.
    return TimeSpan(
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count()));
}
TimeSpan TimeSpan::fromMilliseconds(double value) {
    return TimeSpan(value);
}
TimeSpan TimeSpan::fromSeconds(double value) {
    return TimeSpan(value * MILLISECONDS_IN_SECOND);
}
TimeSpan TimeSpan::fromMinutes(double value) {
    return TimeSpan(value * MILLISECONDS_IN_MINUTE);
}
TimeSpan TimeSpan::fromHours(double value) {
    return TimeSpan(value * MILLISECONDS_IN_HOUR);
}
TimeSpan TimeSpan::fromDays(double value) {
    return TimeSpan(value * MILLISECONDS_IN_DAY);
}

std::int64_t TimeSpan::whole(double unit) const {
    return static_cast<std::int64_t>(std::trunc(_totalMilliseconds / unit));
}

std::int64_t TimeSpan::days() const {
    return whole(MILLISECONDS_IN_DAY);
}
std::int64_t TimeSpan::hours() const {
    // Full days are taken off: 90000000 ms is 25 hours, which reads as 1 day and 1 hour.
    return whole(MILLISECONDS_IN_HOUR) % 24;
}
std::int64_t TimeSpan::minutes() const {
    return whole(MILLISECONDS_IN_MINUTE) % 60;
}
std::int64_t TimeSpan::seconds() const {
    return whole(MILLISECONDS_IN_SECOND) % 60;
}
std::int64_t TimeSpan::milliseconds() const {
    return static_cast<std::int64_t>(std::fmod(_totalMilliseconds, 1000.0));
}

TimeSpan::Date TimeSpan::add(Date date) const {
    return date + std::chrono::duration_cast<Date::duration>(
                      std::chrono::duration<double, std::milli>(_totalMilliseconds));
}

} // namespace halcyon
