// Puts the application key store behind the data store's server-password
// interface (the data store's layer cannot reach the key store itself).
#pragma once

namespace kestrium {

// Sets the key store in when no other store was set (tests set their own).
void link_db_password_to_key_store();

}  // namespace kestrium
