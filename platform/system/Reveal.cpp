/*
 * Shows a path to the user by the best route that works. It first connects to the session bus,
 * asks the bus daemon whether a file manager owns the well-known name, and only then sends
 * ShowItems with the file's URI. When any of these steps fails, the parent folder is handed to the
 * default application instead. The bus errors are freed and not reported; a failure of the
 * fallback is what the caller sees.
 */
#include "platform/system/Reveal.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/base/Errors.h"
#include "platform/system/OpenWith.h"
#include "platform/system/PercentEncoding.h"

namespace platform {

namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// Applies to each call on its own, so the owner check and ShowItems may together take up to 10
// seconds.
constexpr int kCallTimeoutMs = 5000;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using Reply = std::unique_ptr<GVariant, VariantUnref>;

// The message bus flag makes GDBus register with the bus daemon, which it must do before its calls
// are routed. Null when the connection fails.
Connection ConnectToBus(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    std::unique_ptr<GError, ErrorFree> owned(error);
    return Connection(connection);
}

// A synchronous call; null on any failure. Takes the floating parameters.
Reply Call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
           const char* method, GVariant* parameters, const GVariantType* replyType) {
    GError* error = nullptr;
    // Without auto-start, a name that has no owner makes the call fail instead of launching a
    // service.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters, replyType,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    std::unique_ptr<GError, ErrorFree> owned(error);
    return Reply(reply);
}

bool FileManagerRunning(GDBusConnection* bus) {
    const Reply reply = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", g_variant_new("(s)", kFileManagerName), G_VARIANT_TYPE("(b)"));
    // Stays FALSE when the call failed, so no answer counts as not running.
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

bool ShowItemsOnBus(const std::string& address, const std::string& path) {
    const Connection bus = ConnectToBus(address);
    if (!bus || !FileManagerRunning(bus.get())) return false;
    const std::string uri = FileUriOfPath(path);
    // The null entry ends the list: "^as" in the format below reads the array up to it.
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* parameters = g_variant_new("(^ass)", uris, "");
    // A null reply type accepts any result, so a non-null reply means just that the call returned
    // without an error.
    return Call(bus.get(), kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems", parameters,
                nullptr) != nullptr;
}

}  // namespace

std::string FileUriOfPath(const std::string& absolutePath) {
    return "file://" + PercentEncodePath(absolutePath);
}

RevealOutcome RevealInFileManager(const std::string& path, const std::string& busAddress) {
    if (path.empty() || path.front() != '/') return {RevealRoute::kFailed, ERROR_INVALID_PARAMETER};
    std::string address = busAddress;
    if (address.empty()) {
        if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS")) address = session;
    }
    if (!address.empty() && ShowItemsOnBus(address, path)) return {RevealRoute::kFileManager, 0};
    // The parent of "/home/a.txt" is "/home"; this route opens the folder without selecting the
    // file.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const DWORD error = OpenWithDefaultApplication(folder.empty() ? std::string("/") : folder);
    if (error != 0) return {RevealRoute::kFailed, error};
    return {RevealRoute::kFolderOpened, 0};
}

}  // namespace platform
