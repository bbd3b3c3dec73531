#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <memory>
#include <string>

namespace platform {
class DesktopNotifications;
class Timer;
} // namespace platform

namespace halcyon {

// Local reminder notifications. On the desktop they are kept in the writable directory
// and shown through the desktop's notification service when they fall due.
class Notifications : public Object, public Singleton<Notifications> {
public:
    static constexpr std::int64_t DELIVERY_CHECK_MS = 1000;

    static void setDesktopBackend(std::shared_ptr<platform::DesktopNotifications> backend);

    Notifications() = default;

    void setup(const std::string& suiteKey);
    void setEnabled(bool value);
    void setSound(const std::string& path) { sound = path; }
    void schedule(int id, double delaySeconds, const std::string& title, const std::string& body,
                  bool important = false);
    // Shows what has fallen due (the desktop's delivery; also run once a second after setup).
    void deliverDue();

    bool enabled = true;
    bool authorized = false;
    std::string sound;

private:
    std::string suiteKey_;
    std::shared_ptr<platform::DesktopNotifications> backend_;
    std::shared_ptr<platform::Timer> deliveryTimer_;
};

} // namespace halcyon
