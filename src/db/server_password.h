// The server password, kept in the application's key store. The data store
// sits below the key store's layer, so it reaches it through this small
// interface, which the command layer fills in (main/command_table.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::db {

class ServerPasswordStore {
public:
    virtual ~ServerPasswordStore() = default;
    virtual std::optional<std::string> load() const = 0;
    // nullopt on success, otherwise the reason.
    virtual std::optional<std::string> save(std::string_view password) const = 0;
    virtual std::optional<std::string> clear() const = 0;
};

// Replaces the store the commands use (tests put their own in).
void set_server_password_store(std::shared_ptr<const ServerPasswordStore> store);
// The store in use; null when none was set.
std::shared_ptr<const ServerPasswordStore> server_password_store();

}  // namespace kestrium::db
