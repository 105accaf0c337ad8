#include "db/command_guard.h"
#include "db/db_commands.h"
#include "db/investigation_file_store.h"
#include "db/json_reader.h"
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

struct MirroredColumns {
    std::string case_name;
    std::optional<std::string> case_number;
    std::string status;
    std::optional<std::string> folder_name;
    std::optional<std::string> assigned_officer;
    std::string summary;
};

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

}  // namespace

std::optional<std::string> insert_investigation_file(Connection& connection, const std::string& id,
                                                     const std::string& document) {
    auto parsed = parse_json(document);
    if (!parsed.ok()) return "Invalid JSON: " + parsed.error;
    std::string now = utc_timestamp_now();
    auto columns = mirror(parsed.value);
    std::string created_at = text_member(parsed.value, "createdAt").value_or(now);
    std::string updated_at = text_member(parsed.value, "updatedAt").value_or(created_at);
    auto err = execute(connection,
                       "INSERT OR REPLACE INTO investigation_files (id, case_name, case_number, status, folder_name, "
                       "assigned_officer, created_at, updated_at, summary, data_json) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                       {id, columns.case_name, columns.case_number, columns.status, columns.folder_name,
                        columns.assigned_officer, created_at, updated_at, columns.summary, document});
    if (err) return "Insert investigation file failed: " + *err;
    return std::nullopt;
}

Outcome db_get_investigation_files(const Args&, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        Json documents = Json::array();
        auto err = for_each_row(*open.connection, "SELECT data_json FROM investigation_files ORDER BY updated_at DESC",
                                [&](const Statement& stmt) -> std::optional<std::string> {
            std::string error;
            auto text = stmt.text_column(0, false, error);
            if (!text) return error;
            auto parsed = parse_json(**text);
            // A text nested past the limit could not be written into the answer.
            if (parsed.too_deep) return "Invalid JSON: " + parsed.error;
            // A stored text that no longer parses must not hide the other case files.
            documents.push_back(parsed.ok() ? std::move(parsed.value) : Json::object());
            return std::nullopt;
        });
        if (err) return Outcome::failure(*err);
        return Outcome::success(std::move(documents));
    });
}

Outcome db_add_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = insert_investigation_file(*open.connection, args.text("id"), args.text("dataJson")))
            return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_update_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        const std::string& document = args.text("dataJson");
        auto parsed = parse_json(document);
        if (!parsed.ok()) return Outcome::failure("Invalid JSON: " + parsed.error);
        std::string now = utc_timestamp_now();
        auto columns = mirror(parsed.value);
        std::string updated_at = text_member(parsed.value, "updatedAt").value_or(now);
        auto err = execute(*open.connection,
                           "UPDATE investigation_files SET case_name = ?1, case_number = ?2, status = ?3, "
                           "folder_name = ?4, assigned_officer = ?5, updated_at = ?6, summary = ?7, data_json = ?8 "
                           "WHERE id = ?9",
                           {columns.case_name, columns.case_number, columns.status, columns.folder_name,
                            columns.assigned_officer, updated_at, columns.summary, document, args.text("id")});
        if (err) return Outcome::failure("Update investigation file failed: " + *err);
        return Outcome::success(nullptr);
    });
}

Outcome db_delete_investigation_file(const Args& args, const HostServices&) {
    return guarded([&] {
        auto open = open_configured_database();
        if (!open.ok()) return Outcome::failure(open.error);
        if (auto err = execute(*open.connection, "DELETE FROM investigation_files WHERE id = ?1", {args.text("id")}))
            return Outcome::failure("Delete investigation file failed: " + *err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
