/*
 * Talks to the desktop's notification service over D-Bus by way of GIO. SessionBus hands out a
 * reference that each caller gives back with g_object_unref. NotificationServerReachable makes one
 * or two blocking calls to the bus daemon, each limited by kBusCallTimeoutMs, while
 * SendDesktopNotification queues a single Notify message and waits only until it is flushed.
 * Failures come back as false, without the reason.
 */
#include "platform/desktop/DesktopNotifications.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr int kBusCallTimeoutMs = 2000;

// The session bus, or null. Without an address GIO would start a bus of its own through
// the X server; a missing bus means no notifications instead.
GDBusConnection* SessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // With no address set, a socket named bus in the runtime folder still leads to a running bus,
    // so its presence is checked before GIO is asked to connect.
    if (address == nullptr || *address == '\0') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr) return nullptr;
        std::string socket = std::string(runtime) + "/bus";
        if (access(socket.c_str(), F_OK) != 0) return nullptr;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // The error is only freed: when it is set, bus is null, and that is what the callers test.
    if (error != nullptr) g_error_free(error);
    return bus;
}

// Calls a method of the bus daemon that takes no arguments and returns one array of strings; a
// reply of another type counts as an error and gives false.
bool BusListContains(GDBusConnection* bus, const char* method, const char* name) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                    G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        g_error_free(error);
        return false;
    }
    bool found = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // The &s format lends the string from the reply instead of copying it, so entry is not freed
    // and must not be used once reply is released.
    const char* entry = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &entry)) found = g_strcmp0(entry, name) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

}  // namespace

bool NotificationServerReachable() {
    GDBusConnection* bus = SessionBus();
    if (bus == nullptr) return false;
    // A server that is installed but not yet started appears only in the second list, which is
    // asked for only when the first lacks the name.
    bool reachable = BusListContains(bus, "ListNames", kService) ||
                     BusListContains(bus, "ListActivatableNames", kService);
    g_object_unref(bus);
    return reachable;
}

bool SendDesktopNotification(const std::string& appName, const std::string& summary,
                             const std::string& body, const std::string& iconName, int timeoutMs) {
    GDBusConnection* bus = SessionBus();
    if (bus == nullptr) return false;
    gchar* escapedBody = g_markup_escape_text(body.c_str(), -1);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The 0 stands for a new notification rather than the replacement of an earlier one.
    // g_variant_new copies the strings, so escapedBody can be freed right after, and it uses up
    // both builders, which are left empty. The call below takes over the floating reference to
    // arguments.
    GVariant* arguments =
        g_variant_new("(susssasa{sv}i)", appName.c_str(), guint32(0), iconName.c_str(),
                      summary.c_str(), escapedBody, &actions, &hints, gint32(timeoutMs));
    g_free(escapedBody);
    // No reply is waited for: the caller may be the engine thread in the middle of a frame.
    g_dbus_connection_call(bus, kService, "/org/freedesktop/Notifications", kService, "Notify",
                           arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    // Blocks until the queued message is written to the bus; a process that exits right after the
    // call could otherwise lose it. True therefore means sent, not shown.
    bool sent = g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return sent;
}

}  // namespace platform
