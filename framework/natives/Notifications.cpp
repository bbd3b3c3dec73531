/*
 * Turns a delay in seconds into an absolute due time, hands the notification to a shared desktop
 * backend and asks that backend to deliver what is due. setup copies the backend from a static
 * slot, so it must be set beforehand; without one nothing is stored and no timer starts. After
 * setup a repeating timer drives deliverDue.
 */
#include "framework/natives/Notifications.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/ext/DesktopNotifications.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <chrono>
#include <cmath>
#include <sstream>

HALCYON_REGISTER_CLASS(halcyon::Notifications, "halcyon.natives::Notifications")

namespace halcyon {

namespace {
std::shared_ptr<platform::DesktopNotifications>& backendSlot() {
    static std::shared_ptr<platform::DesktopNotifications> backend;
    return backend;
}
// Wall-clock time, because a due time written to storage must still mean something in a later run.
std::int64_t epochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// Stream formatting keeps the log short: 1.5 prints as 1.5, where std::to_string would give
// 1.500000.
std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

void Notifications::setDesktopBackend(std::shared_ptr<platform::DesktopNotifications> backend) {
    backendSlot() = std::move(backend);
}

void Notifications::setup(const std::string& suiteKey) {
    suiteKey_ = suiteKey;
    backend_ = backendSlot();
    // The desktop needs no permission to show a notification.
    authorized = backend_ != nullptr;
    Core::getInstance().log(*this,
                            std::string("Authorization status: ") + (authorized ? "authorized" : "denied"));
    if (auto* timers = Core::getInstance().timers(); timers != nullptr && backend_) {
        deliveryTimer_ = timers->createTimer(DELIVERY_CHECK_MS);
        // The timer is held by this object, so a strong pointer in its callback would form a cycle
        // and keep both alive. The weak one lets a late tick do nothing.
        const std::weak_ptr<Object> self = weak_from_this();
        deliveryTimer_->setOnTick([self] {
            if (auto alive = self.lock()) {
                std::static_pointer_cast<Notifications>(alive)->deliverDue();
            }
        });
        deliveryTimer_->start();
    }
}

void Notifications::setEnabled(bool value) {
    enabled = value;
    // Disabling drops what was already scheduled; enabling again does not bring it back, so
    // callers have to schedule anew.
    if (!value && backend_) {
        (void)backend_->cancelAll();
    }
}

void Notifications::schedule(int id, double delaySeconds, const std::string& title, const std::string& body,
                             bool important) {
    if (!enabled) {
        return;
    }
    Core::getInstance().log(*this, "Registering notification [" + std::to_string(id) +
                                       "]. Delay: " + number(delaySeconds) + " | Title: " + title +
                                       " | Description: " + body +
                                       "Important: " + (important ? "true" : "false"));
    if (!backend_) {
        return;
    }
    platform::DesktopNotifications::Scheduled notification;
    notification.id = id;
    // Rounds to the nearest millisecond instead of truncating: 0.0625 s is 62.5 ms and becomes 63.
    notification.dueAtMs = epochMs() + static_cast<std::int64_t>(std::llround(delaySeconds * 1000.0));
    notification.title = title;
    notification.body = body;
    notification.important = important;
    // The sound is fixed at scheduling time, so a later setSound does not change this
    // notification. An unimportant one carries an empty path.
    notification.sound = important ? sound : std::string();
    const auto written = backend_->schedule(notification);
    if (!written.ok()) {
        Core::getInstance().print("[Notifications] Could not keep the notification: " + written.error());
    }
}

void Notifications::deliverDue() {
    if (backend_ && enabled) {
        backend_->deliverDue(epochMs());
    }
}

} // namespace halcyon
