/*
 * Keeps scheduled notifications in a JSON file and shows those that are due when deliverDue is
 * called; nothing here runs on a timer. The file is the only state: each change reads the whole
 * list, edits it and writes it back. Showing goes through the notifier, and FreedesktopNotifier is
 * the one that talks to the desktop over the D-Bus session bus.
 */
#include "platform/ext/DesktopNotifications.hpp"

#include "platform/io/AtomicFile.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/io/JsonNumber.hpp"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

FreedesktopNotifier::FreedesktopNotifier(std::string applicationName)
    : applicationName_(std::move(applicationName)) {}

// Blocks the caller until the notification service replies, for up to 2000 milliseconds once the
// call is sent. Having no session bus or getting no reply returns false.
bool FreedesktopNotifier::show(const std::string& title, const std::string& body, bool important) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // In the desktop notification standard, urgency 2 is critical and 1 is normal.
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(important ? 2 : 1));
    // The arguments replace no earlier notification (0), name no icon, offer no actions (the null
    // pointer makes an empty array) and leave the display time to the server (-1). The call
    // consumes the parameters, so only the reply needs releasing.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "Notify",
                                    g_variant_new("(susssasa{sv}i)", applicationName_.c_str(), 0U, "",
                                                  title.c_str(), body.c_str(), nullptr, &hints, -1),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    const bool shown = reply != nullptr;
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_object_unref(bus);
    return shown;
}

namespace {

nlohmann::json toJson(const DesktopNotifications::Scheduled& n) {
    return {{"id", n.id},     {"dueAtMs", n.dueAtMs}, {"title", n.title},
            {"body", n.body}, {"sound", n.sound},     {"important", n.important}};
}

// A missing title, body, sound or importance takes its default. One of the wrong type throws, and
// pending then drops that entry alone.
DesktopNotifications::Scheduled fromJson(const nlohmann::json& j) {
    DesktopNotifications::Scheduled n;
    n.id = wholeNumberOr<int>(j, "id", 0);
    n.dueAtMs = wholeNumberOr<std::int64_t>(j, "dueAtMs", 0);
    n.title = j.value("title", "");
    n.body = j.value("body", "");
    n.sound = j.value("sound", "");
    n.important = j.value("important", false);
    return n;
}

} // namespace

DesktopNotifications::DesktopNotifications(std::filesystem::path dataDir, std::shared_ptr<Notifier> notifier)
    : file_(std::move(dataDir) / FILE_NAME)
    , notifier_(std::move(notifier)) {
    (void)AtomicFile::removeLeftovers(file_);
}

std::vector<DesktopNotifications::Scheduled> DesktopNotifications::pending() const {
    std::ifstream in(file_);
    std::vector<Scheduled> list;
    if (!in) {
        return list;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = JsonFile::parse(text.str());
    // Text that does not parse, or is not an array, counts as an empty list, just like a missing
    // file.
    if (!parsed || !parsed.value().is_array()) {
        return list;
    }
    for (const auto& entry : parsed.value()) {
        if (entry.is_object()) {
            try {
                list.push_back(fromJson(entry));
            } catch (const nlohmann::json::exception&) {
                // An entry someone edited into another shape is dropped, the rest kept.
            }
        }
    }
    return list;
}

IoStatus DesktopNotifications::write(const std::vector<Scheduled>& list) const {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& n : list) {
        array.push_back(toJson(n));
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::string text = JsonFile::text(array, 2) + "\n";
    return AtomicFile::write(file_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

IoStatus DesktopNotifications::schedule(const Scheduled& notification) {
    auto list = pending();
    // Removing the old entry first keeps ids unique: scheduling an id again replaces its time and
    // text.
    std::erase_if(list, [&](const Scheduled& n) { return n.id == notification.id; });
    list.push_back(notification);
    return write(list);
}

IoStatus DesktopNotifications::cancelAll() {
    // Stores an empty array and leaves the file in place.
    return write({});
}

int DesktopNotifications::deliverDue(std::int64_t nowMs) {
    auto list = pending();
    // Moves due entries to the back, keeping the order within both groups. At time 100, due times
    // 50, 200, 100 become 200, 50, 100 with the last two due; an entry due exactly now counts.
    const auto due = std::stable_partition(list.begin(), list.end(),
                                           [&](const Scheduled& n) { return n.dueAtMs > nowMs; });
    const int count = static_cast<int>(std::distance(due, list.end()));
    // With nothing due, the file is not rewritten.
    if (count == 0) {
        return 0;
    }
    for (auto it = due; it != list.end(); ++it) {
        // Without a notifier, due entries are still counted and removed.
        if (notifier_) {
            notifier_->show(it->title, it->body, it->important);
        }
    }
    // The list is saved after showing, so a program that stops in between shows those entries
    // again next time instead of losing them.
    list.erase(due, list.end());
    (void)write(list);
    return count;
}

} // namespace platform
