/*
 * Lists, adds, updates and deletes watchlist entries in the configured database. Each command runs
 * inside guarded and opens the database for itself; the writing ones check argument sizes before
 * that. Phone and device lists travel as JSON arrays in the answer but sit in the table as JSON
 * text, written through one helper by both add and update and parsed back when listing. Writes
 * also record the writer's name and the current time, which a listing can return as version
 * details on request.
 */
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/db_commands.h"
#include "db/json_reader.h"
#include "db/row_stamp.h"
#include "db/timestamp.h"
#include "db/watchlist_store.h"

namespace kestrium::db {

std::string list_json(const std::vector<std::string>& items) { return compact_json(Json(items)); }

std::optional<std::string> insert_watchlist_entry(Connection& connection, const WatchlistEntry& entry) {
    // The values follow the order of the statement's parameters. The creation time comes from the
    // caller, while the writer and the time of writing are taken here, so a caller can store an
    // entry with an older creation time.
    auto err = execute(connection, connection.sql().put_watchlist,
                       {entry.id, entry.name, list_json(entry.msisdns), list_json(entry.imeis), entry.notes,
                        entry.created_at, writer_name(), utc_timestamp_now()});
    if (err) return "Insert watchlist failed: " + *err;
    return std::nullopt;
}

namespace {

// A list column written by another program may not be JSON; the row is
// still answered, with an empty list in its place. One nested past the
// limit could not be written into the answer: the row's error text instead.
std::optional<Json> stored_list(const std::string& text, std::string& error) {
    auto parsed = parse_json(text);
    // Tested ahead of ok(), so a list nested too deep ends in an error and does not fall through
    // to the empty list used for text that is not JSON.
    if (parsed.too_deep) {
        error = "Invalid JSON: " + parsed.error;
        return std::nullopt;
    }
    return parsed.ok() ? std::move(parsed.value) : Json::array();
}

std::optional<std::string> entry_too_large(const Args& args) {
    return oversized_argument(args, {{"id", limits::kId},
                                     {"name", limits::kName},
                                     {"msisdns", limits::kListItem, limits::kListItems},
                                     {"imeis", limits::kListItem, limits::kListItems},
                                     {"notes", limits::kNotes}});
}

}  // namespace

Outcome db_get_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        // This one flag picks both the statement and, further down, whether columns 6 to 8 are
        // read; the two choices must agree.
        const bool stamped = flag_argument(args, "withVersions");
        const auto& sql = open.connection->sql();
        Json rows = Json::array();
        auto err = for_each_row(
            *open.connection, stamped ? sql.list_watchlist_stamped : sql.list_watchlist,
            [&](const Row& row) -> std::optional<std::string> {
            std::string error;
            // Each read yields two layers: the outer is empty when the read failed, the inner when
            // the column is NULL. A read runs only if the one before it succeeded, so an empty
            // created means that some column failed, and error still holds that first failure's
            // message. The indexes must match the column order of both list statements.
            auto id = row.text(0, false, error);
            auto name = id ? row.text(1, false, error) : std::nullopt;
            auto msisdns = name ? row.text(2, false, error) : std::nullopt;
            auto imeis = msisdns ? row.text(3, false, error) : std::nullopt;
            auto notes = imeis ? row.text(4, true, error) : std::nullopt;
            auto created = notes ? row.text(5, false, error) : std::nullopt;
            if (!created) return error;

            auto msisdn_list = stored_list(**msisdns, error);
            // Skipped when the first list failed, so its error text is the one returned.
            auto imei_list = msisdn_list ? stored_list(**imeis, error) : std::nullopt;
            if (!imei_list) return error;

            Json out = Json::object();
            out["id"] = **id;
            out["name"] = **name;
            out["msisdns"] = std::move(*msisdn_list);
            out["imeis"] = std::move(*imei_list);
            // Missing notes are answered as JSON null, which keeps them apart from an empty
            // string.
            out["notes"] = *notes ? Json(**notes) : Json(nullptr);
            out["createdAt"] = **created;
            if (stamped) {
                auto version = row.text(6, true, error);
                auto by = version ? row.text(7, true, error) : std::nullopt;
                auto at = by ? row.text(8, true, error) : std::nullopt;
                if (!at) return error;
                add_stamp(out, *version, *by, *at);
            }
            rows.push_back(std::move(out));
            return std::nullopt;
        });
        // Rows gathered before the failure are dropped: the caller gets the error, not a partial
        // list.
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(rows));
    });
}

Outcome db_add_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = entry_too_large(args)) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        // The creation time is always the current time here, so adding an id that already exists
        // also resets that entry's creation time.
        WatchlistEntry entry{args.text("id"),          args.text("name"),           args.text_list("msisdns"),
                             args.text_list("imeis"), args.optional_text("notes"), utc_timestamp_now()};
        if (auto err = insert_watchlist_entry(*open.connection, entry)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_update_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = entry_too_large(args)) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Connection& c = *open.connection;
        const std::string& id = args.text("id");
        // The value order differs from the insert: the four changed columns come first, then the
        // id in fifth place, then the writer and time. The creation time is not among the values
        // passed. The id is handed over a second time on its own, next to the version taken from
        // the arguments.
        auto err = checked_update(c, c.sql().update_watchlist, c.sql().update_watchlist_if, c.sql().stamp_watchlist,
                                  {args.text("name"), list_json(args.text_list("msisdns")),
                                   list_json(args.text_list("imeis")), args.optional_text("notes"), id, writer_name(),
                                   utc_timestamp_now()},
                                  id, version_argument(args));
        if (err) return Outcome::failure("Update watchlist failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_delete_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        // The id is the only argument this command uses, so it is the only one measured.
        if (auto big = oversized_argument(args, {{"id", limits::kId}})) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = execute(*open.connection, open.connection->sql().delete_watchlist, {args.text("id")}))
            return Outcome::failure("Delete watchlist failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
