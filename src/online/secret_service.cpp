// The desktop session's Secret Service (GNOME Keyring, KWallet's bridge,
// KeePassXC ...) through libsecret, as a backend of the key store.
#include "online/key_store.h"

#ifdef KESTRIUM_HAVE_LIBSECRET
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#endif

namespace kestrium::online {

#ifdef KESTRIUM_HAVE_LIBSECRET
namespace {

const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema v{};
        v.name = "com.vantrel.kestrium.Secret";
        v.flags = SECRET_SCHEMA_NONE;
        v.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

std::string take_error(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// A session bus we may talk to without starting one: without an address
// GLib would try to launch a bus of its own through X11.
bool session_bus_known() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// Whether a Secret Service owns its bus name now. Not activated on demand:
// a machine without one keeps the file form rather than waiting on it.
bool secret_service_running() {
    if (!session_bus_known()) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

class LibsecretBackend final : public SecretBackend {
public:
    std::optional<std::string> lookup(const std::string& name) override {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (!value) {
            g_clear_error(&error);
            return std::nullopt;
        }
        std::string out = value;
        secret_password_free(value);
        return out;
    }
    bool store(const std::string& name, const std::string& label, const std::string& value, std::string& err) override {
        GError* error = nullptr;
        if (secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                       &error, "name", name.c_str(), nullptr))
            return true;
        err = take_error(error);
        return false;
    }
    bool clear(const std::string& name, std::string& err) override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (!error) return true;  // also when there was nothing to clear
        err = take_error(error);
        return false;
    }
};

}  // namespace

std::shared_ptr<SecretBackend> running_secret_service() {
    if (!secret_service_running()) return nullptr;
    return std::make_shared<LibsecretBackend>();
}
#else
std::shared_ptr<SecretBackend> running_secret_service() { return nullptr; }
#endif

}  // namespace kestrium::online
