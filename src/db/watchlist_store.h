// Writing one watchlist entry: shared by the add command and the migration.
#pragma once

#include "db/database.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrium::db {

struct WatchlistEntry {
    std::string id;
    std::string name;
    std::vector<std::string> msisdns;
    std::vector<std::string> imeis;
    std::optional<std::string> notes;  // NULL when none
    std::string created_at;
};

// The compact JSON text a list is stored as, e.g. ["017","018"].
std::string list_json(const std::vector<std::string>& items);

// Replaces an existing row with the same id whole (a new version of it).
// Returns "Insert watchlist failed: " + the engine's message on failure.
std::optional<std::string> insert_watchlist_entry(Connection& connection, const WatchlistEntry& entry);

}  // namespace kestrium::db
