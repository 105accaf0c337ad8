// Puts the application key store behind the data store's server-password
// interface (the data store's layer cannot reach the key store itself).
#pragma once

namespace kestrium {

// Once per process; later calls do nothing.
void link_db_password_to_key_store();

}  // namespace kestrium
