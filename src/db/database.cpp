/*
 * Chooses the configured store and opens it, and supplies what the stores share: transactions, the
 * writer's name and the server password source. open_configured_database reads the server settings
 * first and turns to the file configuration unless they select the server. The password source is
 * one process-wide slot behind a mutex, so it must be set before a server is opened that needs it.
 */
#include "db/database.h"

#include "db/data_config.h"
#include "db/server_config.h"
#include "db/server_password.h"
#include "db/server_store.h"
#include "db/utf8_text.h"

#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace kestrium::db {
namespace {

std::mutex& password_mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const ServerPasswordStore>& password_slot() {
    static std::shared_ptr<const ServerPasswordStore> slot;
    return slot;
}

}  // namespace

const char* store_kind_name(StoreKind kind) {
    switch (kind) {
        case StoreKind::PrivateFile: return "private";
        case StoreKind::SharedFile: return "shared";
        case StoreKind::Server: return "server";
    }
    return "private";
}

std::optional<std::string> Connection::in_transaction(const std::function<std::optional<std::string>()>& body) {
    // Nothing to roll back when begin itself fails.
    if (auto err = begin()) return err;
    std::optional<std::string> err;
    try {
        err = body();
    } catch (...) {
        rollback();
        throw;
    }
    if (err) {
        rollback();
        return err;
    }
    if (auto e = commit()) {
        // A failed commit is rolled back as well, and the commit's own message is returned.
        rollback();
        return e;
    }
    return std::nullopt;
}

void set_server_password_store(std::shared_ptr<const ServerPasswordStore> store) {
    std::lock_guard lock(password_mutex());
    password_slot() = std::move(store);
}

std::shared_ptr<const ServerPasswordStore> server_password_store() {
    std::lock_guard lock(password_mutex());
    // The returned copy keeps the store alive after the lock is released, even if another thread
    // replaces the slot meanwhile.
    return password_slot();
}

const std::string& writer_name() {
    // Worked out once, on the first call, and kept for the life of the process.
    static const std::string name = [] {
        std::string user;
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) user = pw->pw_name;
        if (user.empty()) user = "uid" + std::to_string(geteuid());
        char host[256] = {};
        // The last byte stays zero, because gethostname may leave a truncated name unterminated.
        if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return user;
        std::string both = user + "@" + host;
        return is_valid_utf8(both) ? both : user;
    }();
    return name;
}

OpenResult open_configured_file() {
    auto where = database_path();
    if (!where.ok()) return OpenResult{nullptr, where.error};
    return open_database(path_to_utf8(where.path), where.shared ? StoreKind::SharedFile : StoreKind::PrivateFile);
}

OpenResult open_configured_database() {
    auto file = server_config_path();
    if (!file.ok()) return OpenResult{nullptr, file.error};
    auto server = load_server_config(file.path);
    if (server.store != "server") return open_configured_file();
    std::optional<std::string> password;
    // With no password store set, the password stays nullopt and the server is still tried.
    if (auto store = server_password_store()) password = store->load();
    return open_server(server, password);
}

}  // namespace kestrium::db
