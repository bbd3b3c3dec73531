#pragma once

#include <optional>
#include <string>

namespace keyrush {

// What the saved progress asks of the services around it: leaderboards, reminders, the
// cloud backup and the player's alert when a save fails. Each does nothing here; the
// services plug in by overriding, so the progress works on its own in tests and tools.
class ProgressServices {
public:
    virtual ~ProgressServices() = default;

    virtual void submitScore(const std::string& leaderboardId, int value) {
        (void)leaderboardId, (void)value;
    }
    virtual void setNotificationsEnabled(bool enabled) { (void)enabled; }
    // The total notes of the copy the cloud backup downloaded; none while it holds none.
    [[nodiscard]] virtual std::optional<int> backupTotalPlayerNotes() const { return std::nullopt; }
    virtual void syncBackup() {}
    // A save did not reach the disk; the progress stays in memory and the next change retries.
    virtual void onSaveFailed(const std::string& reason) { (void)reason; }
    // Diagnostics lines, printed only when the build asks for progress dumps.
    virtual void print(const std::string& line) { (void)line; }
};

} // namespace keyrush
