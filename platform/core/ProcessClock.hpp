#pragma once

#include <optional>
#include <string_view>

namespace platform {

// How long this process has been running, for start-up figures: measured from the moment the
// system started the process (before the loader and static set-up), not from main().
class ProcessClock {
public:
    ProcessClock() = delete;

    // Milliseconds since the process started. On Linux the start is the kernel's record of it
    // (/proc/self/stat, kept in clock ticks: the figure can be up to one tick, 10 ms, high);
    // elsewhere, or if that cannot be read, since this library was loaded.
    [[nodiscard]] static double millisecondsSinceStart();

    // The start time field of a /proc/<pid>/stat line (clock ticks since boot); none when the
    // line cannot be read. The command name in brackets may hold spaces and brackets.
    [[nodiscard]] static std::optional<unsigned long long> startTicksFromStat(std::string_view statLine);
};

} // namespace platform
