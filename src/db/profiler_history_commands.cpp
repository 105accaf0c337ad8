/*
 * Lists, extends and clears the history of searches. Each command opens the configured database
 * and runs one statement from that connection's set; the order and the maximum number of entries
 * come from the statement, while the byte limit is applied here.
 */
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/database.h"
#include "db/db_commands.h"
#include "db/timestamp.h"

namespace kestrium::db {

Outcome db_get_entity_profiler_history(const Args&, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Json searches = Json::array();
        auto err = for_each_row(*open.connection, open.connection->sql().list_history,
                                [&](const Row& row) -> std::optional<std::string> {
                                    std::string error;
                                    // A NULL or a value that is not text ends the whole listing
                                    // with an error, while a text that is too long is only left
                                    // out. In SQLite 600 two-byte characters pass the statement's
                                    // limit of 1024 yet take 1200 bytes, so the size is measured
                                    // again.
                                    auto text = row.text(0, false, error);
                                    if (!text) return error;
                                    // Characters counted by the engine; the bound is in bytes.
                                    if ((*text)->size() > limits::kSearchId) return std::nullopt;
                                    searches.push_back(**text);
                                    return std::nullopt;
                                });
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(searches));
    });
}

Outcome db_add_entity_profiler_history(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"searchId", limits::kSearchId}})) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        // The SQLite statement uses ?2 twice, so created_at and written_at get the same time.
        // Adding a search again makes a second row.
        auto err = execute(*open.connection, open.connection->sql().add_history,
                           {args.text("searchId"), utc_timestamp_now(), writer_name()});
        if (err) return Outcome::failure("Insert history failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_clear_entity_profiler_history(const Args&, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = execute(*open.connection, open.connection->sql().clear_history, {}))
            return Outcome::failure("Clear history failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
