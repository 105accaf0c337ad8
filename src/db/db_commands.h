// The database command bodies. Each resolves the store anew, works on its
// own connection and answers one value or one error text.
#pragma once

#include "base/command.h"
#include "db/row_stamp.h"

namespace kestrium::db {

// Data configuration
Outcome db_get_visibility_config(const Args& args, const HostServices& host);
Outcome db_set_visibility(const Args& args, const HostServices& host);          // visibility
Outcome db_set_shared_db_path(const Args& args, const HostServices& host);      // path

// Watchlist
// The lists take an optional `withVersions` (true: each row with its version,
// writtenBy and writtenAt); the updates an optional `version`: when given,
// a row changed by someone else since is not overwritten.
Outcome db_get_watchlist(const Args& args, const HostServices& host);
Outcome db_add_watchlist(const Args& args, const HostServices& host);     // id, name, msisdns, imeis, notes?
Outcome db_update_watchlist(const Args& args, const HostServices& host);  // id, name, msisdns, imeis, notes?
Outcome db_delete_watchlist(const Args& args, const HostServices& host);  // id

// Case files
Outcome db_get_investigation_files(const Args& args, const HostServices& host);
Outcome db_add_investigation_file(const Args& args, const HostServices& host);     // id, dataJson
Outcome db_update_investigation_file(const Args& args, const HostServices& host);  // id, dataJson
Outcome db_delete_investigation_file(const Args& args, const HostServices& host);  // id

// Entity-profiler search history
Outcome db_get_entity_profiler_history(const Args& args, const HostServices& host);
Outcome db_add_entity_profiler_history(const Args& args, const HostServices& host);  // searchId
Outcome db_clear_entity_profiler_history(const Args& args, const HostServices& host);

// Browser-storage migration
Outcome db_migrate_from_local_storage(const Args& args, const HostServices& host);  // watchlistJson, investigationFilesJson

// The store in use: the file of the visibility setting or a server.
Outcome db_get_store_config(const Args& args, const HostServices& host);
Outcome db_set_server_config(const Args& args, const HostServices& host);  // host, port, database, user, password?, caFile?
Outcome db_set_store(const Args& args, const HostServices& host);          // store: "file" or "server"
Outcome db_check_server(const Args& args, const HostServices& host);       // whether edited server settings answer, unsaved
Outcome db_store_status(const Args& args, const HostServices& host);       // which store, and whether it answers
Outcome db_move_to_server(const Args& args, const HostServices& host);     // copies the file's rows, then uses the server

}  // namespace kestrium::db
