#include "main/db_password_link.h"

#include "base/private_files.h"
#include "db/app_data_dir.h"
#include "db/server_password.h"
#include "online/key_store.h"

#include <functional>
#include <memory>

namespace kestrium {
namespace {

// The key store keeps one secret per folder, encrypted under that folder's
// own key file; the server password has a folder of its own beside the AI
// key, so neither can be read as the other.
constexpr const char* kFolder = "db-server-login";

class KeyStorePassword final : public db::ServerPasswordStore {
public:
    explicit KeyStorePassword(std::function<std::shared_ptr<online::SecretBackend>()> backend)
        : backend_(std::move(backend)) {}

    std::optional<std::string> load() const override {
        auto dir = folder();
        if (!dir) return std::nullopt;
        if (auto found = online::KeyStore(*dir, {}, backend_()).read(online::kDbPasswordSlot)) return found;
        // The form of earlier builds: the folder's own key file.
        return online::KeyStore(*dir).read_file_key();
    }

    std::optional<std::string> save(std::string_view password) const override {
        auto dir = folder();
        if (!dir) return "Failed to get app data directory";
        // Into the Secret Service when one runs (its file form is then
        // removed), else the encrypted file; no copy of the older form stays.
        auto r = online::KeyStore(*dir, {}, backend_()).write(online::kDbPasswordSlot, password);
        if (!r.ok) return r.error;
        if (auto old = online::KeyStore(*dir).clear(); !old.ok) return old.error;
        return std::nullopt;
    }

    std::optional<std::string> clear() const override {
        auto dir = folder();
        if (!dir) return "Failed to get app data directory";
        auto r = online::KeyStore(*dir, {}, backend_()).erase(online::kDbPasswordSlot);
        if (!r.ok) return r.error;
        auto old = online::KeyStore(*dir).clear();
        if (!old.ok) return old.error;
        return std::nullopt;
    }

private:
    static std::optional<std::filesystem::path> folder() {
        auto base = find_app_data_dir();
        if (!base.ok()) return std::nullopt;
        auto dir = base.path / kFolder;
        if (make_private_folder(dir)) return std::nullopt;
        return dir;
    }

    std::function<std::shared_ptr<online::SecretBackend>()> backend_;
};

}  // namespace

std::shared_ptr<const db::ServerPasswordStore> key_store_password(
    std::function<std::shared_ptr<online::SecretBackend>()> backend) {
    return std::make_shared<KeyStorePassword>(std::move(backend));
}

void link_db_password_to_key_store() {
    if (!db::server_password_store()) db::set_server_password_store(key_store_password());
}

}  // namespace kestrium
