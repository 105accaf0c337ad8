// The one table of commands the page may call. A row whose body is nullptr is
// a known command not built into this host: it answers "command <name> not
// found" like any unknown name. A folder that builds a body includes its
// header here and puts the function in its row.
#include "base/command.h"

#include "main/app_commands.h"
#include "main/db_password_link.h"
#include "main/offered_files.h"
#include "db/db_commands.h"
#include "online/online_commands.h"
#include "online/service_device.h"
#include "online/update/update_commands.h"

#include <array>

namespace kestrium {
namespace {

// C++ has no arrays of length zero, so one row stands here that none() leaves out of its span.
constexpr ArgSpec kNone[] = {{"", ArgKind::Text}};  // placeholder for spans of length 0
// The argument list of a command that declares no arguments.
constexpr std::span<const ArgSpec> none() { return std::span<const ArgSpec>(kNone, 0); }

// Each row of these lists gives an argument's name and kind, then whether it may be left out and,
// for the Custom kind, the function that checks it. Fields not written take their defaults.
constexpr ArgSpec kVisibility[] = {{"visibility", ArgKind::Text}};
constexpr ArgSpec kPath[] = {{"path", ArgKind::Text}};
// Adding an entry has no "version" argument; the list for updates below has one.
constexpr ArgSpec kWatchlistEntry[] = {
    {"id", ArgKind::Text},
    {"name", ArgKind::Text},
    {"msisdns", ArgKind::TextList},
    {"imeis", ArgKind::TextList},
    {"notes", ArgKind::Text, /*optional=*/true},
};
// The first five rows repeat kWatchlistEntry, because a span needs its rows side by side in one
// array. A change to an entry's fields belongs in both lists.
constexpr ArgSpec kWatchlistUpdate[] = {
    {"id", ArgKind::Text},
    {"name", ArgKind::Text},
    {"msisdns", ArgKind::TextList},
    {"imeis", ArgKind::TextList},
    {"notes", ArgKind::Text, /*optional=*/true},
    {"version", ArgKind::Custom, /*optional=*/true, &db::check_version_argument},
};
// Shared by the watchlist and the investigation files, so a change here alters both listing
// commands.
constexpr ArgSpec kList[] = {{"withVersions", ArgKind::Custom, /*optional=*/true, &db::check_flag_argument}};
// Has the rows of kInvestigationFile and the optional version, checked by the same function as a
// watchlist update's.
constexpr ArgSpec kInvestigationFileUpdate[] = {
    {"id", ArgKind::Text},
    {"dataJson", ArgKind::Text},
    {"version", ArgKind::Custom, /*optional=*/true, &db::check_version_argument},
};
// Used both for checking a server and for saving its configuration, so the two commands accept the
// same arguments. The password and the CA file may be left out.
constexpr ArgSpec kServerConfig[] = {
    {"host", ArgKind::Text},
    {"port", ArgKind::Text},
    {"database", ArgKind::Text},
    {"user", ArgKind::Text},
    {"password", ArgKind::Text, /*optional=*/true},
    {"caFile", ArgKind::Text, /*optional=*/true},
};
constexpr ArgSpec kStore[] = {{"store", ArgKind::Text}};
// Shared by the two delete commands, for watchlist entries and for investigation files.
constexpr ArgSpec kId[] = {{"id", ArgKind::Text}};
constexpr ArgSpec kInvestigationFile[] = {{"id", ArgKind::Text}, {"dataJson", ArgKind::Text}};
constexpr ArgSpec kSearchId[] = {{"searchId", ArgKind::Text}};
constexpr ArgSpec kMigration[] = {{"watchlistJson", ArgKind::Text}, {"investigationFilesJson", ArgKind::Text}};
// The `false` makes the argument required; it has to be written out because the check function
// comes after it.
constexpr ArgSpec kGeminiParams[] = {{"params", ArgKind::Custom, false, &online::check_invoke_gemini_params}};
constexpr ArgSpec kKey[] = {{"key", ArgKind::Text}};
constexpr ArgSpec kUpdate[] = {
    {"updateUrl", ArgKind::Text}, {"signature", ArgKind::Text}, {"version", ArgKind::Text, /*optional=*/true}};

// Size and modification time each have their own check function, while the name is plain text.
constexpr ArgSpec kOfferedFile[] = {
    {"name", ArgKind::Text},
    {"size", ArgKind::Custom, false, &check_size_argument},
    {"lastModified", ArgKind::Custom, false, &check_modified_argument},
};

// Each row holds the command's name, its arguments, its body and, for get_app_version alone, the
// mark to run inline. The array's size must be changed with the rows: one row too many does not
// compile, and a size too large adds rows at the end that were never written. The argument spans
// point at the arrays above, or at kServiceRequestArgs for service_request, so those must live as
// long as the table.
const std::array<CommandSpec, 31> kTable = {{
    {"get_app_version", none(), get_app_version, /*runs_inline=*/true},
    {"get_hardware_fingerprint", none(), get_hardware_fingerprint},
    {"db_get_visibility_config", none(), db::db_get_visibility_config},
    {"db_set_visibility", kVisibility, db::db_set_visibility},
    {"db_set_shared_db_path", kPath, db::db_set_shared_db_path},
    {"db_get_watchlist", kList, db::db_get_watchlist},
    {"db_add_watchlist", kWatchlistEntry, db::db_add_watchlist},
    {"db_update_watchlist", kWatchlistUpdate, db::db_update_watchlist},
    {"db_delete_watchlist", kId, db::db_delete_watchlist},
    {"db_get_investigation_files", kList, db::db_get_investigation_files},
    {"db_add_investigation_file", kInvestigationFile, db::db_add_investigation_file},
    {"db_update_investigation_file", kInvestigationFileUpdate, db::db_update_investigation_file},
    {"db_delete_investigation_file", kId, db::db_delete_investigation_file},
    {"db_get_entity_profiler_history", none(), db::db_get_entity_profiler_history},
    {"db_add_entity_profiler_history", kSearchId, db::db_add_entity_profiler_history},
    {"db_clear_entity_profiler_history", none(), db::db_clear_entity_profiler_history},
    {"db_migrate_from_local_storage", kMigration, db::db_migrate_from_local_storage},
    {"db_get_store_config", none(), db::db_get_store_config},
    {"db_set_server_config", kServerConfig, db::db_set_server_config},
    {"db_set_store", kStore, db::db_set_store},
    {"db_store_status", none(), db::db_store_status},
    {"db_check_server", kServerConfig, db::db_check_server},
    {"db_move_to_server", none(), db::db_move_to_server},
    {"invoke_gemini", kGeminiParams, online::invoke_gemini},
    {"get_gemini_key_status", none(), online::get_gemini_key_status},
    {"set_gemini_key", kKey, online::set_gemini_key},
    {"clear_gemini_key", none(), online::clear_gemini_key},
    {"get_announcements", none(), online::get_announcements},
    {"service_request", online::kServiceRequestArgs, online::service_request},
    {"download_and_install_update", kUpdate, update::download_and_install_update},
    {"hash_offered_file", kOfferedFile, hash_offered_file},
}};

}  // namespace

// Linking happens on each call, before the rows are handed out, so a caller that gets its commands
// from here has the password link in place before it can run one.
std::span<const CommandSpec> command_table() {
    // The database commands keep the server password in the key store,
    // which only this layer sees both sides of.
    link_db_password_to_key_store();
    // The span refers to the static table and copies nothing, so it stays valid after the call.
    return kTable;
}

}  // namespace kestrium
