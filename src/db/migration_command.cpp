/*
 * Imports watchlist entries and case files from two JSON array texts and answers with the number
 * written. Elements are checked and written one by one, watchlist first, so an unusable one is
 * passed over and the others still go in. An oversized argument or a database that does not open
 * is answered as a failure, before anything is written.
 */
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/db_commands.h"
#include "db/investigation_file_store.h"
#include "db/json_reader.h"
#include "db/timestamp.h"
#include "db/watchlist_store.h"

namespace kestrium::db {
namespace {

// The text items of a list member, in order; a member that is not an array
// gives an empty list.
std::vector<std::string> text_items(const Json& member) {
    // Other items are dropped and leave no gap: ["a", 5, "b"] gives a and b.
    std::vector<std::string> out;
    if (!member.is_array()) return out;
    for (const auto& item : member)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// The id and name must be texts, but msisdns and imeis need only be present: "imeis": null passes
// and gives an empty list. An entry without a text createdAt takes the time of the import.
std::optional<WatchlistEntry> watchlist_entry(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    auto id = element.find("id");
    auto name = element.find("name");
    auto msisdns = element.find("msisdns");
    auto imeis = element.find("imeis");
    if (id == element.end() || !id->is_string() || name == element.end() || !name->is_string() ||
        msisdns == element.end() || imeis == element.end())
        return std::nullopt;
    WatchlistEntry entry;
    entry.id = id->get<std::string>();
    entry.name = name->get<std::string>();
    entry.msisdns = text_items(*msisdns);
    entry.imeis = text_items(*imeis);
    if (auto notes = element.find("notes"); notes != element.end() && notes->is_string())
        entry.notes = notes->get<std::string>();
    auto created = element.find("createdAt");
    entry.created_at = created != element.end() && created->is_string() ? created->get<std::string>()
                                                                       : utc_timestamp_now();
    return entry;
}

}  // namespace

Outcome db_migrate_from_local_storage(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"watchlistJson", limits::kMigration},
                                                 {"investigationFilesJson", limits::kMigration}}))
            return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Connection& connection = *open.connection;
        long long migrated = 0;

        // Lenient on purpose: unusable input only lowers the count.
        if (const auto& text = args.text("watchlistJson"); !text.empty()) {
            auto parsed = parse_json(text);
            if (parsed.ok() && parsed.value.is_array()) {
                for (const auto& element : parsed.value) {
                    auto entry = watchlist_entry(element);
                    if (entry && !insert_watchlist_entry(connection, *entry)) ++migrated;
                }
            }
        }
        if (const auto& text = args.text("investigationFilesJson"); !text.empty()) {
            auto parsed = parse_json(text);
            if (parsed.ok() && parsed.value.is_array()) {
                for (const auto& element : parsed.value) {
                    if (!element.is_object()) continue;
                    auto id = element.find("id");
                    if (id == element.end() || !id->is_string()) continue;
                    // The insert takes text, so the element is written out again in compact form,
                    // and that form is what gets stored. It returns a reason on failure, hence the
                    // negation. The count is of writes, not rows: two elements with the same id
                    // replace one another and still add 2.
                    if (!insert_investigation_file(connection, id->get<std::string>(), compact_json(element)))
                        ++migrated;
                }
            }
        }
        Json answer = Json::object();
        answer["migrated"] = migrated;
        return Outcome::success(std::move(answer));
    });
}

}  // namespace kestrium::db
