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
        auto err = for_each_row(*open.connection,
                                "SELECT search_id FROM entity_profiler_history ORDER BY created_at DESC LIMIT 10",
                                [&](const Statement& row) -> std::optional<std::string> {
                                    std::string error;
                                    auto text = row.text_column(0, false, error);
                                    if (!text) return error;
                                    searches.push_back(**text);
                                    return std::nullopt;
                                });
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(searches));
    });
}

Outcome db_add_entity_profiler_history(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        auto err = execute(*open.connection,
                           "INSERT INTO entity_profiler_history (search_id, created_at) VALUES (?1, ?2)",
                           {args.text("searchId"), utc_timestamp_now()});
        if (err) return Outcome::failure("Insert history failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_clear_entity_profiler_history(const Args&, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = execute(*open.connection, "DELETE FROM entity_profiler_history", {}))
            return Outcome::failure("Clear history failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
