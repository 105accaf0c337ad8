// Puts the application key store behind the data store's server-password
// interface (the data store's layer cannot reach the key store itself).
#pragma once

#include "db/server_password.h"
#include "online/key_store.h"

#include <functional>
#include <memory>

namespace kestrium {

// The server password in the session's Secret Service where one runs (as
// the AI key), else encrypted in its own folder of the application data;
// `backend` is asked on each call (tests give their own).
std::shared_ptr<const db::ServerPasswordStore> key_store_password(
    std::function<std::shared_ptr<online::SecretBackend>()> backend = online::running_secret_service);

// Sets the key store in when no other store was set (tests set their own).
void link_db_password_to_key_store();

}  // namespace kestrium
