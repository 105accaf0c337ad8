// The SQLite engine: a private or shared database file. Its schema, its
// migrations and its statement texts are all here.
#include "db/database.h"

#include "base/private_files.h"
#include "db/utf8_text.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <system_error>

namespace kestrium::db {
namespace {

// Tables made by this build. An existing table keeps its columns; the
// migrations below add what later builds need.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS watchlist ("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL, msisdns TEXT NOT NULL, imeis TEXT NOT NULL, "
    "notes TEXT, created_at TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1, written_by TEXT, written_at TEXT)",
    "CREATE TABLE IF NOT EXISTS investigation_files ("
    "id TEXT PRIMARY KEY, case_name TEXT NOT NULL, case_number TEXT, status TEXT NOT NULL, "
    "folder_name TEXT, assigned_officer TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "summary TEXT NOT NULL, data_json TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1, written_by TEXT, "
    "written_at TEXT)",
    "CREATE TABLE IF NOT EXISTS entity_profiler_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, search_id TEXT NOT NULL, created_at TEXT NOT NULL, written_by TEXT, "
    "written_at TEXT)",
};

// Migration 1: who wrote a row, when, and its version, on tables made by
// builds that did not keep them. Checked by preparing a statement that names
// the columns, so a file that has them is never written to.
struct AddedColumns {
    // Only prepared, never stepped. SQLite resolves column names while preparing, so one missing
    // column is enough to make it fail.
    const char* probe;
    // Run in this order; SQLite adds one column per ALTER TABLE statement.
    std::vector<const char*> alters;
};
// SQLite accepts a new NOT NULL column only with a default that is not NULL. The default also
// gives rows already in the table version 1, the same number a fresh insert gets. The history
// table has no version because its rows are never updated.
const AddedColumns kStamps[] = {
    {"SELECT version, written_by, written_at FROM watchlist",
     {"ALTER TABLE watchlist ADD COLUMN version INTEGER NOT NULL DEFAULT 1",
      "ALTER TABLE watchlist ADD COLUMN written_by TEXT", "ALTER TABLE watchlist ADD COLUMN written_at TEXT"}},
    {"SELECT version, written_by, written_at FROM investigation_files",
     {"ALTER TABLE investigation_files ADD COLUMN version INTEGER NOT NULL DEFAULT 1",
      "ALTER TABLE investigation_files ADD COLUMN written_by TEXT",
      "ALTER TABLE investigation_files ADD COLUMN written_at TEXT"}},
    {"SELECT written_by, written_at FROM entity_profiler_history",
     {"ALTER TABLE entity_profiler_history ADD COLUMN written_by TEXT",
      "ALTER TABLE entity_profiler_history ADD COLUMN written_at TEXT"}},
};

// Callers bind by position, so the ?N numbers are a contract with the parameter lists in the
// command files. Versions and counts are cast to text because SqliteRow::text refuses other types.
// A put on an existing id replaces the row and raises its version, from 3 to 4 for example, so an
// update still naming 3 no longer matches; excluded stands for the row that was to be inserted.
// The keep statements leave an existing row as it is. Designated initializers must follow the
// order in which Statements declares its members.
constexpr Statements kSql{
    .list_watchlist = "SELECT id, name, msisdns, imeis, notes, created_at FROM watchlist ORDER BY created_at DESC",
    .list_watchlist_stamped = "SELECT id, name, msisdns, imeis, notes, created_at, CAST(version AS TEXT), written_by, "
                              "written_at FROM watchlist ORDER BY created_at DESC",
    .put_watchlist = "INSERT INTO watchlist (id, name, msisdns, imeis, notes, created_at, version, written_by, written_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                     "msisdns = excluded.msisdns, imeis = excluded.imeis, notes = excluded.notes, "
                     "created_at = excluded.created_at, version = watchlist.version + 1, "
                     "written_by = excluded.written_by, written_at = excluded.written_at",
    .update_watchlist = "UPDATE watchlist SET name = ?1, msisdns = ?2, imeis = ?3, notes = ?4, version = version + 1, "
                        "written_by = ?6, written_at = ?7 WHERE id = ?5",
    .update_watchlist_if = "UPDATE watchlist SET name = ?1, msisdns = ?2, imeis = ?3, notes = ?4, version = version + 1, "
                           "written_by = ?6, written_at = ?7 WHERE id = ?5 AND version = CAST(?8 AS INTEGER)",
    .delete_watchlist = "DELETE FROM watchlist WHERE id = ?1",
    .stamp_watchlist = "SELECT CAST(version AS TEXT), written_by, written_at FROM watchlist WHERE id = ?1",

    .list_case_files = "SELECT data_json FROM investigation_files ORDER BY updated_at DESC",
    .list_case_files_stamped = "SELECT id, data_json, CAST(version AS TEXT), written_by, written_at "
                               "FROM investigation_files ORDER BY updated_at DESC",
    .put_case_file = "INSERT INTO investigation_files (id, case_name, case_number, status, folder_name, "
                     "assigned_officer, created_at, updated_at, summary, data_json, version, written_by, written_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12) ON CONFLICT(id) DO UPDATE SET "
                     "case_name = excluded.case_name, case_number = excluded.case_number, status = excluded.status, "
                     "folder_name = excluded.folder_name, assigned_officer = excluded.assigned_officer, "
                     "created_at = excluded.created_at, updated_at = excluded.updated_at, summary = excluded.summary, "
                     "data_json = excluded.data_json, version = investigation_files.version + 1, "
                     "written_by = excluded.written_by, written_at = excluded.written_at",
    .update_case_file = "UPDATE investigation_files SET case_name = ?1, case_number = ?2, status = ?3, "
                        "folder_name = ?4, assigned_officer = ?5, updated_at = ?6, summary = ?7, data_json = ?8, "
                        "version = version + 1, written_by = ?10, written_at = ?11 WHERE id = ?9",
    .update_case_file_if = "UPDATE investigation_files SET case_name = ?1, case_number = ?2, status = ?3, "
                           "folder_name = ?4, assigned_officer = ?5, updated_at = ?6, summary = ?7, data_json = ?8, "
                           "version = version + 1, written_by = ?10, written_at = ?11 "
                           "WHERE id = ?9 AND version = CAST(?12 AS INTEGER)",
    .delete_case_file = "DELETE FROM investigation_files WHERE id = ?1",
    .stamp_case_file = "SELECT CAST(version AS TEXT), written_by, written_at FROM investigation_files WHERE id = ?1",

    // A row longer than a search the commands take (written by hand or by
    // another program) is left out, as the other lists bound their texts.
    .list_history = "SELECT search_id FROM entity_profiler_history WHERE length(search_id) <= 1024 "
                    "ORDER BY created_at DESC LIMIT 10",
    .add_history = "INSERT INTO entity_profiler_history (search_id, created_at, written_by, written_at) "
                   "VALUES (?1, ?2, ?3, ?2)",
    .clear_history = "DELETE FROM entity_profiler_history",

    .all_watchlist = "SELECT id, name, msisdns, imeis, notes, created_at, written_by, written_at FROM watchlist",
    .all_case_files = "SELECT id, case_name, case_number, status, folder_name, assigned_officer, created_at, "
                      "updated_at, summary, data_json, written_by, written_at FROM investigation_files",
    .all_history = "SELECT search_id, created_at, written_by, written_at FROM entity_profiler_history ORDER BY id",
    .keep_watchlist = "INSERT OR IGNORE INTO watchlist (id, name, msisdns, imeis, notes, created_at, version, "
                      "written_by, written_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)",
    .keep_case_file = "INSERT OR IGNORE INTO investigation_files (id, case_name, case_number, status, folder_name, "
                      "assigned_officer, created_at, updated_at, summary, data_json, version, written_by, written_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12)",
    .copy_history = "INSERT INTO entity_profiler_history (search_id, created_at, written_by, written_at) "
                    "VALUES (?1, ?2, ?3, ?4)",
    .count_watchlist = "SELECT CAST(count(*) AS TEXT) FROM watchlist",
    .count_case_files = "SELECT CAST(count(*) AS TEXT) FROM investigation_files",
    .count_history = "SELECT CAST(count(*) AS TEXT) FROM entity_profiler_history",
    // BEGIN IMMEDIATE already holds the write lock of the whole file.
    .lock_tables = "SELECT 1",
};

// The characters a URI may carry unescaped; sqlite_file_uri encodes the others, apart from the
// slash and a drive colon.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// SQLite types belong to the value and not to the column, so a TEXT column can still hold a blob;
// the name goes into the error text.
const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

// A view of the row the statement currently stands on. The same object serves a whole query and
// shows new values after each step, so a handler must copy what it wants to keep.
class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // Has three outcomes: an empty outer optional with error set, an empty inner optional for an
    // allowed NULL, or the text.
    std::optional<std::optional<std::string>> text(int index, bool nullable, std::string& error) const override {
        int type = sqlite3_column_type(stmt_, index);
        if (type == SQLITE_NULL && nullable) return std::optional<std::string>{};
        // Tested before the text is fetched, because sqlite3_column_text would quietly convert a
        // number to text and the wrong type would go unnoticed.
        if (type != SQLITE_TEXT) {
            error = std::string("Invalid column type ") + type_name(type) + " at index: " + std::to_string(index) +
                    ", name: " + sqlite3_column_name(stmt_, index);
            return std::nullopt;
        }
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        // The length comes from the engine, so a text with a NUL inside is kept whole. It is asked
        // for after sqlite3_column_text, as it then counts the bytes of the UTF-8 form.
        std::string text(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
        // SQLite stores text bytes without checking them, so another program may have left an
        // invalid sequence.
        if (!is_valid_utf8(text)) {
            error = "invalid utf-8 sequence in column " + std::to_string(index);
            return std::nullopt;
        }
        return std::optional<std::string>{std::move(text)};
    }

private:
    // Borrowed: the query that made the statement finalizes it.
    sqlite3_stmt* stmt_;
};

// Owns the database handle from construction on. Statements live only inside execute and query,
// which finalize them on success and on failure alike.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* handle, StoreKind kind) : db_(handle), kind_(kind) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    StoreKind kind() const override { return kind_; }
    const Statements& sql() const override { return kSql; }
    // Describes the latest call on this handle, so it has to be read before another call replaces
    // it.
    std::string message() const { return sqlite3_errmsg(db_); }

    // Prepared afresh every time (no statement cache), parameters bound as text.
    std::optional<std::string> prepare(std::string_view sql, const std::vector<Param>& params, sqlite3_stmt*& stmt) {
        // The length is passed because a string_view need not end in NUL. When binding fails
        // later, the statement already exists and is left in stmt, so the caller must finalize it
        // even after an error.
        int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
        // An SQL text that is empty or only a comment prepares without an error but yields no
        // statement.
        if (rc != SQLITE_OK || stmt == nullptr) return message();
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] is ?1.
            int index = static_cast<int>(i) + 1;
            // SQLITE_TRANSIENT makes the engine take its own copy, so the parameter strings need
            // not outlive this call. An empty optional becomes SQL NULL, while an empty string
            // stays a text of length 0.
            rc = params[i] ? sqlite3_bind_text64(stmt, index, params[i]->data(), params[i]->size(), SQLITE_TRANSIENT,
                                                 SQLITE_UTF8)
                           : sqlite3_bind_null(stmt, index);
            if (rc != SQLITE_OK) return message();
        }
        return std::nullopt;
    }

    std::optional<std::string> execute(std::string_view sql, const std::vector<Param>& params,
                                       long long* changed) override {
        sqlite3_stmt* stmt = nullptr;
        auto err = prepare(sql, params, stmt);
        // Rows are stepped over and dropped, so a statement that returns some, such as SELECT 1,
        // can run here too.
        while (!err) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) err = message();
        }
        // Read only after success, since a statement that failed would leave the count of an
        // earlier one. An UPDATE whose WHERE matches nothing gives 0, which is how checked_update
        // notices a version that no longer fits.
        if (!err && changed) *changed = sqlite3_changes64(db_);
        // Comes after message() has been read, and accepts the null pointer left by a failed
        // prepare.
        sqlite3_finalize(stmt);
        return err;
    }

    std::optional<std::string> query(std::string_view sql, const std::vector<Param>& params,
                                     const RowHandler& on_row) override {
        sqlite3_stmt* stmt = nullptr;
        std::optional<std::string> err;
        if (auto e = prepare(sql, params, stmt)) err = "Prepare failed: " + *e;
        // After a failed prepare this holds a null statement, but the loop is then not entered and
        // the row is never read.
        SqliteRow row(stmt);
        // Ends at SQLITE_DONE or at the first error. The flag tells a query that failed at its
        // first step from one that broke off after giving rows, and the two get different
        // prefixes.
        for (bool first = true; !err; first = false) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                err = (first ? "Query failed: " : "Row error: ") + message();
            } else if (auto refused = on_row(row)) {
                // A handler that returns a reason stops the query; rows it has already handled are
                // not taken back.
                err = "Row error: " + *refused;
            }
        }
        sqlite3_finalize(stmt);
        return err;
    }

protected:
    // IMMEDIATE takes the write lock at once, so two copying transactions
    // never meet halfway as readers that both want to write.
    std::optional<std::string> begin() override { return execute("BEGIN IMMEDIATE", {}, nullptr); }
    std::optional<std::string> commit() override { return execute("COMMIT", {}, nullptr); }
    // The result is dropped, so the caller keeps the error that led to the rollback.
    void rollback() override { execute("ROLLBACK", {}, nullptr); }

private:
    sqlite3* db_;
    StoreKind kind_;
};

// Extended codes keep the primary code in the low byte: SQLITE_READONLY_DBMOVED is 1032, or 0x408,
// and masked it gives 8, which is SQLITE_READONLY.
bool read_only(int rc) { return (rc & 0xff) == SQLITE_READONLY; }

// Runs the schema batch, then the migrations a table still needs. A
// write-protected file keeps the columns it has: its lists still work and
// its writes fail with their own prefix.
std::optional<std::string> bring_schema_up_to_date(SqliteConnection& connection, sqlite3* raw) {
    // For a table that exists, IF NOT EXISTS makes the statement do nothing, so a write-protected
    // file with its tables in place gets through this loop.
    for (const char* sql : kSchema) {
        if (auto err = connection.execute(sql, {}, nullptr)) return err;
    }
    for (const auto& table : kStamps) {
        sqlite3_stmt* probe = nullptr;
        int rc = sqlite3_prepare_v2(raw, table.probe, -1, &probe, nullptr);
        // A failed prepare leaves the probe null, which sqlite3_finalize accepts.
        sqlite3_finalize(probe);
        if (rc == SQLITE_OK) continue;
        for (const char* alter : table.alters) {
            rc = sqlite3_exec(raw, alter, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) continue;
            // Leaves only the inner loop: the other statements for this table would fail the same
            // way, and the next table is still probed. Any other error makes opening the database
            // fail.
            if (read_only(sqlite3_extended_errcode(raw))) break;
            return connection.message();
        }
    }
    return std::nullopt;
}

}  // namespace

std::string sqlite_file_uri(const std::filesystem::path& file) {
    const std::u8string u8 = file.generic_u8string();
    const std::string generic(reinterpret_cast<const char*>(u8.data()), u8.size());
    std::string uri = "file://";
    // "C:/x" and "//server/share/x" both need a path that starts with "/".
    if (generic.empty() || generic[0] != '/') uri += '/';
    for (std::size_t i = 0; i < generic.size(); ++i) {
        // Unsigned, because a byte above 0x7F could be negative as a char and would then index
        // outside kHex.
        auto c = static_cast<unsigned char>(generic[i]);
        // Only the colon in second place after a letter, as in "C:/x", stays as it is; any other
        // colon becomes %3A.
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

// Prepares the path, opens the file and brings its schema up to date, so a connection that is
// returned has its tables. The path is checked before anything on disk is touched, and a failure
// at any step gives a null connection and a reason.
OpenResult open_database(const std::string& path, StoreKind kind) {
    if (path.find('\0') != std::string::npos) return OpenResult{nullptr, "DB open failed: the path holds a NUL character"};
    const auto file = path_from_utf8(path);
    if (!file.is_absolute()) return OpenResult{nullptr, "DB open failed: not an absolute path: " + path};
    // With an error code the call does not throw, and a folder that already exists is not an
    // error.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return OpenResult{nullptr, "Create dir failed: " + ec.message()};

    // The path goes to the engine as an encoded URI, so no text in it ("?",
    // "#", "%", a "file:" prefix) can add open parameters such as mode or vfs.
    const std::string uri = sqlite_file_uri(file);
    if (kind == StoreKind::PrivateFile) {
        // The user's own case data: readable by them alone, also a file an
        // older build left at 0644. The engine gives its journal the
        // database file's mode.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) ::close(fd);
        make_private_file(file);
    }
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_URI is what makes the engine decode the encoded path. With NOMUTEX the
    // connection takes no lock of its own, so two threads must not use it at the same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, flags, nullptr);
    // SQLite hands back a handle even when opening fails, unless it could not allocate one.
    if (raw == nullptr) return OpenResult{nullptr, "DB open failed: out of memory"};
    // Takes over the handle before rc is looked at, so every return below closes it.
    auto connection = std::make_unique<SqliteConnection>(raw, kind);
    if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(raw, 1);
    // A statement that meets another connection's lock retries for up to 5000 milliseconds before
    // it fails as busy.
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(raw, 5000);
    if (rc != SQLITE_OK) {
        // Copied into a string here because the engine's own text does not outlast the handle,
        // which closes on return.
        std::string message = sqlite3_errmsg(raw);
        // The engine's message for this case does not name the file, so the path is added.
        if ((rc & 0xff) == SQLITE_CANTOPEN) message += ": " + path;
        return OpenResult{nullptr, "DB open failed: " + message};
    }
    if (auto err = bring_schema_up_to_date(*connection, raw)) return OpenResult{nullptr, "Schema init failed: " + *err};
    return OpenResult{std::move(connection), {}};
}

}  // namespace kestrium::db
