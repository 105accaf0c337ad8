// Writing one case-file document: shared by the add command and the migration.
#pragma once

#include "db/database.h"

#include <optional>
#include <string>

namespace kestrium::db {

// Parses the document (refused with "Invalid JSON: " + the fault), mirrors
// its top-level members into the columns and stores the text exactly as
// received, replacing a row with the same id.
std::optional<std::string> insert_investigation_file(Connection& connection, const std::string& id,
                                                     const std::string& document);

}  // namespace kestrium::db
