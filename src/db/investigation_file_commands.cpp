/*
 * Backs the commands that list, add, update and delete case files, each kept as one JSON text with
 * some of its members copied into columns. The commands that take arguments of bounded size check
 * them before opening the database, and each call opens it anew. Adding goes through
 * insert_investigation_file, which the migration also uses; updating goes through checked_update,
 * so a caller that names a version learns of a change made since. Lists are built from the stored
 * text, not from the columns, so a write has to refresh both together.
 */
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/db_commands.h"
#include "db/investigation_file_store.h"
#include "db/json_reader.h"
#include "db/row_stamp.h"
#include "db/timestamp.h"

namespace kestrium::db {
namespace {

// A member counts only when it is a JSON text; anything else is missing.
std::optional<std::string> text_member(const Json& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The plain strings have a fallback because their columns are NOT NULL in the SQLite schema; an
// empty optional is written as NULL.
struct MirroredColumns {
    std::string case_name;
    std::optional<std::string> case_number;
    std::string status;
    std::optional<std::string> folder_name;
    std::optional<std::string> assigned_officer;
    std::string summary;
};

// A member of the wrong type counts as missing: {"caseNumber": 17} gives no case number, the name
// Untitled and the status Open. A document that is not an object gives the same defaults.
MirroredColumns mirror(const Json& document) {
    return MirroredColumns{
        text_member(document, "caseName").value_or("Untitled"),
        text_member(document, "caseNumber"),
        text_member(document, "status").value_or("Open"),
        text_member(document, "folderName"),
        text_member(document, "assignedOfficer"),
        text_member(document, "summary").value_or(""),
    };
}

std::optional<std::string> file_too_large(const Args& args) {
    return oversized_argument(args, {{"id", limits::kId}, {"dataJson", limits::kDocument}});
}

}  // namespace

std::optional<std::string> insert_investigation_file(Connection& connection, const std::string& id,
                                                     const std::string& document) {
    auto parsed = parse_json(document);
    if (!parsed.ok()) return "Invalid JSON: " + parsed.error;
    std::string now = utc_timestamp_now();
    auto columns = mirror(parsed.value);
    // The fallbacks chain: with neither time given both are now, and with only createdAt given
    // updated_at takes it too. An old case added without updatedAt therefore keeps its old place
    // in a list sorted by updated_at.
    std::string created_at = text_member(parsed.value, "createdAt").value_or(now);
    std::string updated_at = text_member(parsed.value, "updatedAt").value_or(created_at);
    // The values are matched to ?1 to ?12 by position alone: the document is ?10, the writer ?11
    // and the write time ?12. A change of order here needs the same change in the statement.
    auto err = execute(connection, connection.sql().put_case_file,
                       {id, columns.case_name, columns.case_number, columns.status, columns.folder_name,
                        columns.assigned_officer, created_at, updated_at, columns.summary, document, writer_name(),
                        now});
    if (err) return "Insert investigation file failed: " + *err;
    return std::nullopt;
}

Outcome db_get_investigation_files(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        // Chooses the statement and the column positions together. The plain list has the text in
        // column 0; the stamped one has id 0, text 1, version 2, writer 3 and time 4.
        const bool stamped = flag_argument(args, "withVersions");
        const auto& sql = open.connection->sql();
        Json documents = Json::array();
        auto err = for_each_row(*open.connection, stamped ? sql.list_case_files_stamped : sql.list_case_files,
                                [&](const Row& row) -> std::optional<std::string> {
            std::string error;
            // The outer optional is empty on an error and the inner one on SQL NULL. NULL is
            // refused here, which is why the double dereference below holds a value.
            auto text = row.text(stamped ? 1 : 0, false, error);
            if (!text) return error;
            auto parsed = parse_json(**text);
            // A text nested past the limit could not be written into the answer.
            if (parsed.too_deep) return "Invalid JSON: " + parsed.error;
            // A stored text that no longer parses must not hide the other case files.
            Json document = parsed.ok() ? std::move(parsed.value) : Json::object();
            if (!stamped) {
                documents.push_back(std::move(document));
                return std::nullopt;
            }
            // Each read runs only if the one before it worked, so error still holds the first
            // fault when at is empty.
            auto id = row.text(0, false, error);
            auto version = id ? row.text(2, true, error) : std::nullopt;
            auto by = version ? row.text(3, true, error) : std::nullopt;
            auto at = by ? row.text(4, true, error) : std::nullopt;
            if (!at) return error;
            Json out = Json::object();
            out["id"] = **id;
            add_stamp(out, *version, *by, *at);
            out["document"] = std::move(document);
            documents.push_back(std::move(out));
            return std::nullopt;
        });
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(documents));
    });
}

Outcome db_add_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = file_too_large(args)) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = insert_investigation_file(*open.connection, args.text("id"), args.text("dataJson")))
            return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_update_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = file_too_large(args)) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Connection& c = *open.connection;
        const std::string& document = args.text("dataJson");
        auto parsed = parse_json(document);
        if (!parsed.ok()) return Outcome::failure("Invalid JSON: " + parsed.error);
        std::string now = utc_timestamp_now();
        auto columns = mirror(parsed.value);
        // Without a text updatedAt the update counts as made now. The creation time is not among
        // the parameters, so the stored one stays.
        std::string updated_at = text_member(parsed.value, "updatedAt").value_or(now);
        const std::string& id = args.text("id");
        // Here the id is ?9, after the document, with the writer ?10 and the time ?11.
        // checked_update appends the version as ?12, so nothing may be added behind the time
        // without renumbering.
        auto err = checked_update(c, c.sql().update_case_file, c.sql().update_case_file_if, c.sql().stamp_case_file,
                                  {columns.case_name, columns.case_number, columns.status, columns.folder_name,
                                   columns.assigned_officer, updated_at, columns.summary, document, id, writer_name(),
                                   now},
                                  id, version_argument(args));
        if (err) return Outcome::failure("Update investigation file failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_delete_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"id", limits::kId}})) return Outcome::failure(*big);
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        // Takes no version and does not ask how many rows went, so an id that matches no row still
        // answers success.
        if (auto err = execute(*open.connection, open.connection->sql().delete_case_file, {args.text("id")}))
            return Outcome::failure("Delete investigation file failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
