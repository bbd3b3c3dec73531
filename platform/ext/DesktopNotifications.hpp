#pragma once

#include "platform/io/IoResult.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Puts a notification on the desktop; false when no notification service answers.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual bool show(const std::string& title, const std::string& body, bool important) = 0;
};

// Through the freedesktop notification service on the session bus, when one is running.
class FreedesktopNotifier final : public Notifier {
public:
    explicit FreedesktopNotifier(std::string applicationName);
    bool show(const std::string& title, const std::string& body, bool important) override;

private:
    std::string applicationName_;
};

// The desktop's local notifications: scheduled ones kept in a file of the writable
// directory (a pending one of the same id is replaced) and shown when they fall due
// while the game runs.
class DesktopNotifications {
public:
    static constexpr const char* FILE_NAME = "notifications.json";

    struct Scheduled {
        int id = 0;
        std::int64_t dueAtMs = 0; // milliseconds since 1970
        std::string title;
        std::string body;
        std::string sound;
        bool important = false;
    };

    DesktopNotifications(std::filesystem::path dataDir, std::shared_ptr<Notifier> notifier);

    IoStatus schedule(const Scheduled& notification);
    IoStatus cancelAll();
    // Shows and forgets every notification due at nowMs; returns how many were due.
    int deliverDue(std::int64_t nowMs);
    [[nodiscard]] std::vector<Scheduled> pending() const;

private:
    IoStatus write(const std::vector<Scheduled>& list) const;

    std::filesystem::path file_;
    std::shared_ptr<Notifier> notifier_;
};

} // namespace platform
