#include "db/command_guard.h"
#include "db/db_commands.h"
#include "db/json_reader.h"
#include "db/timestamp.h"
#include "db/watchlist_store.h"

namespace kestrium::db {

std::string list_json(const std::vector<std::string>& items) { return compact_json(Json(items)); }

std::optional<std::string> insert_watchlist_entry(Connection& connection, const WatchlistEntry& entry) {
    auto err = execute(connection,
                       "INSERT OR REPLACE INTO watchlist (id, name, msisdns, imeis, notes, created_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       {entry.id, entry.name, list_json(entry.msisdns), list_json(entry.imeis), entry.notes,
                        entry.created_at});
    if (err) return "Insert watchlist failed: " + *err;
    return std::nullopt;
}

namespace {

// A list column written by another program may not be JSON; the row is
// still answered, with an empty list in its place. One nested past the
// limit could not be written into the answer: the row's error text instead.
std::optional<Json> stored_list(const std::string& text, std::string& error) {
    auto parsed = parse_json(text);
    if (parsed.too_deep) {
        error = "Invalid JSON: " + parsed.error;
        return std::nullopt;
    }
    return parsed.ok() ? std::move(parsed.value) : Json::array();
}

}  // namespace

Outcome db_get_watchlist(const Args&, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Json rows = Json::array();
        auto err = for_each_row(
            *open.connection, "SELECT id, name, msisdns, imeis, notes, created_at FROM watchlist ORDER BY created_at DESC",
            [&](const Statement& stmt) -> std::optional<std::string> {
            std::string error;
            auto id = stmt.text_column(0, false, error);
            auto name = id ? stmt.text_column(1, false, error) : std::nullopt;
            auto msisdns = name ? stmt.text_column(2, false, error) : std::nullopt;
            auto imeis = msisdns ? stmt.text_column(3, false, error) : std::nullopt;
            auto notes = imeis ? stmt.text_column(4, true, error) : std::nullopt;
            auto created = notes ? stmt.text_column(5, false, error) : std::nullopt;
            if (!created) return error;

            auto msisdn_list = stored_list(**msisdns, error);
            auto imei_list = msisdn_list ? stored_list(**imeis, error) : std::nullopt;
            if (!imei_list) return error;

            Json row = Json::object();
            row["id"] = **id;
            row["name"] = **name;
            row["msisdns"] = std::move(*msisdn_list);
            row["imeis"] = std::move(*imei_list);
            row["notes"] = *notes ? Json(**notes) : Json(nullptr);
            row["createdAt"] = **created;
            rows.push_back(std::move(row));
            return std::nullopt;
        });
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(rows));
    });
}

Outcome db_add_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        WatchlistEntry entry{args.text("id"),          args.text("name"),           args.text_list("msisdns"),
                             args.text_list("imeis"), args.optional_text("notes"), utc_timestamp_now()};
        if (auto err = insert_watchlist_entry(*open.connection, entry)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_update_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        auto err = execute(*open.connection,
                           "UPDATE watchlist SET name = ?1, msisdns = ?2, imeis = ?3, notes = ?4 WHERE id = ?5",
                           {args.text("name"), list_json(args.text_list("msisdns")), list_json(args.text_list("imeis")),
                            args.optional_text("notes"), args.text("id")});
        if (err) return Outcome::failure("Update watchlist failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_delete_watchlist(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = execute(*open.connection, "DELETE FROM watchlist WHERE id = ?1", {args.text("id")}))
            return Outcome::failure("Delete watchlist failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
