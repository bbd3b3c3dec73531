/*
 * Works out the process's age by subtracting its start time, read from the kernel in clock ticks
 * since boot, from the current time since boot. If any part of that fails, or on other systems, it
 * falls back to the time since this library's static set-up.
 */
#include "platform/core/ProcessClock.hpp"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#ifdef __linux__
#include <ctime>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The fallback start: as early as static set-up of this library runs.
const std::chrono::steady_clock::time_point loadedAt = std::chrono::steady_clock::now();

double sinceLoaded() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadedAt).count();
}

} // namespace

std::optional<unsigned long long> ProcessClock::startTicksFromStat(std::string_view statLine) {
    // "pid (comm) state ppid ..." - starttime is field 22, the 20th after the bracket.
    const auto close = statLine.rfind(')');
    // Searching from the right passes over brackets inside the command name: after "7 (a) b) S 1"
    // the rest is " S 1".
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = statLine.substr(close + 1);
    // Counting starts at 3 because the pid and the name lie before the bracket. Each pass skips
    // spaces and cuts off one field; a line that ends early gives none.
    for (int field = 3; field <= 22; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(begin);
        const auto end = rest.find(' ');
        const std::string_view value = rest.substr(0, end);
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), ticks);
            // The whole field must be digits, so "12x" is refused, as is a number too large for
            // the type.
            if (ec != std::errc() || ptr != value.data() + value.size()) {
                return std::nullopt;
            }
            return ticks;
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

double ProcessClock::millisecondsSinceStart() {
#ifdef __linux__
    std::ifstream stat("/proc/self/stat");
    // If the file cannot be opened the line is empty, which the parser turns into none.
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto ticks = startTicksFromStat(line);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    // CLOCK_BOOTTIME includes time spent suspended, as the kernel's start time does; a monotonic
    // clock would leave it out.
    if (ticks && perSecond > 0 && ::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        const double nowMs =
            static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
        // At 100 ticks per second, 12345 ticks are 123450 ms after boot.
        const double startMs = static_cast<double>(*ticks) * 1000.0 / static_cast<double>(perSecond);
        // Never returns a negative age: a start later than now goes to the fallback.
        if (nowMs >= startMs) {
            return nowMs - startMs;
        }
    }
#endif
    return sinceLoaded();
}

} // namespace platform
