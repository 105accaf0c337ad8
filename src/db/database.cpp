#include "db/database.h"

#include "db/data_config.h"
#include "db/utf8_text.h"

#include <sqlite3.h>

#include <cctype>
#include <system_error>

namespace kestrium::db {
namespace {

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS watchlist ("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL, msisdns TEXT NOT NULL, imeis TEXT NOT NULL, "
    "notes TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS investigation_files ("
    "id TEXT PRIMARY KEY, case_name TEXT NOT NULL, case_number TEXT, status TEXT NOT NULL, "
    "folder_name TEXT, assigned_officer TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "summary TEXT NOT NULL, data_json TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS entity_profiler_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, search_id TEXT NOT NULL, created_at TEXT NOT NULL)",
};

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

}  // namespace

Connection::~Connection() { sqlite3_close_v2(db_); }

std::string Connection::last_message() const { return sqlite3_errmsg(db_); }

std::string sqlite_file_uri(const std::filesystem::path& file) {
    const std::u8string u8 = file.generic_u8string();
    const std::string generic(reinterpret_cast<const char*>(u8.data()), u8.size());
    std::string uri = "file://";
    // "C:/x" and "//server/share/x" both need a path that starts with "/".
    if (generic.empty() || generic[0] != '/') uri += '/';
    for (std::size_t i = 0; i < generic.size(); ++i) {
        auto c = static_cast<unsigned char>(generic[i]);
        bool drive_colon = i == 1 && c == ':' && std::isalpha(static_cast<unsigned char>(generic[0]));
        if (unreserved(c) || c == '/' || drive_colon) {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0f];
        }
    }
    return uri;
}

OpenResult open_database(const std::string& path) {
    const auto file = path_from_utf8(path);
    if (!file.is_absolute()) return OpenResult{nullptr, "DB open failed: not an absolute path: " + path};
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return OpenResult{nullptr, "Create dir failed: " + ec.message()};

    // The path goes to the engine as an encoded URI, so no text in it ("?",
    // "#", "%", a "file:" prefix) can add open parameters such as mode or vfs.
    const std::string uri = sqlite_file_uri(file);
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, flags, nullptr);
    if (raw == nullptr) return OpenResult{nullptr, "DB open failed: out of memory"};
    auto connection = std::make_unique<Connection>(raw);
    if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(raw, 1);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(raw, 5000);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(raw);
        if ((rc & 0xff) == SQLITE_CANTOPEN) message += ": " + path;
        return OpenResult{nullptr, "DB open failed: " + message};
    }

    for (const char* sql : kSchema) {
        if (auto err = execute(*connection, sql, {})) return OpenResult{nullptr, "Schema init failed: " + *err};
    }
    return OpenResult{std::move(connection), {}};
}

OpenResult open_configured_database() {
    auto where = database_path();
    if (!where.ok()) return OpenResult{nullptr, where.error};
    return open_database(path_to_utf8(where.path));
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK || stmt_ == nullptr) prepare_error_ = connection.last_message();
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

std::optional<std::string> Statement::bind(const std::vector<Param>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        int rc = params[i] ? sqlite3_bind_text(stmt_, index, params[i]->data(), static_cast<int>(params[i]->size()),
                                               SQLITE_TRANSIENT)
                           : sqlite3_bind_null(stmt_, index);
        if (rc != SQLITE_OK) return connection_.last_message();
    }
    return std::nullopt;
}

Statement::Step Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    return Step::Error;
}

std::string Statement::last_message() const { return connection_.last_message(); }

std::optional<std::optional<std::string>> Statement::text_column(int index, bool nullable, std::string& error) const {
    int type = sqlite3_column_type(stmt_, index);
    if (type == SQLITE_NULL && nullable) return std::optional<std::string>{};
    if (type != SQLITE_TEXT) {
        error = std::string("Invalid column type ") + type_name(type) + " at index: " + std::to_string(index) +
                ", name: " + sqlite3_column_name(stmt_, index);
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    std::string text(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    if (!is_valid_utf8(text)) {
        error = "invalid utf-8 sequence in column " + std::to_string(index);
        return std::nullopt;
    }
    return std::optional<std::string>{std::move(text)};
}

std::optional<std::string> execute(Connection& connection, std::string_view sql, const std::vector<Param>& params) {
    Statement stmt(connection, sql);
    if (!stmt.prepare_error().empty()) return stmt.prepare_error();
    if (auto err = stmt.bind(params)) return err;
    for (;;) {
        auto s = stmt.step();
        if (s == Statement::Step::Done) return std::nullopt;
        if (s == Statement::Step::Error) return stmt.last_message();
    }
}

std::optional<std::string> for_each_row(Connection& connection, std::string_view sql,
                                        const std::function<std::optional<std::string>(const Statement&)>& on_row) {
    Statement stmt(connection, sql);
    if (!stmt.prepare_error().empty()) return "Prepare failed: " + stmt.prepare_error();
    for (bool first = true;; first = false) {
        auto s = stmt.step();
        if (s == Statement::Step::Done) return std::nullopt;
        if (s == Statement::Step::Error) return (first ? "Query failed: " : "Row error: ") + stmt.last_message();
        if (auto error = on_row(stmt)) return "Row error: " + *error;
    }
}

}  // namespace kestrium::db
