// The case database behind the database commands: one interface, two
// engines. A command opens one connection, runs its statements and drops the
// connection when it ends. The engines are an SQLite file (private or shared,
// sqlite_store.cpp) and a PostgreSQL server (server_store.cpp); each keeps
// its schema, its migrations and its statement texts in its own file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::db {

using Param = std::optional<std::string>;  // nullopt binds NULL; every value is bound as text

// One row of a query, read column by column.
class Row {
public:
    virtual ~Row() = default;
    // A column that must be text (or NULL when `nullable`); nullopt and the
    // reason in `error` otherwise.
    virtual std::optional<std::optional<std::string>> text(int index, bool nullable, std::string& error) const = 0;
};
using RowHandler = std::function<std::optional<std::string>(const Row&)>;

enum class StoreKind { PrivateFile, SharedFile, Server };
// "private", "shared" or "server".
const char* store_kind_name(StoreKind kind);

// The statement texts of one engine. Parameters are numbered and bound as
// text; the comments give their order.
struct Statements {
    // id, name, msisdns, imeis, notes, created_at
    std::string_view list_watchlist;
    // ... + version, written_by, written_at
    std::string_view list_watchlist_stamped;
    // 1 id, 2 name, 3 msisdns, 4 imeis, 5 notes, 6 created_at, 7 written_by, 8 written_at; replaces a row
    std::string_view put_watchlist;
    // 1 name, 2 msisdns, 3 imeis, 4 notes, 5 id, 6 written_by, 7 written_at
    std::string_view update_watchlist;
    // the same, 8 the version the caller read
    std::string_view update_watchlist_if;
    std::string_view delete_watchlist;  // 1 id
    std::string_view stamp_watchlist;   // 1 id -> version, written_by, written_at

    std::string_view list_case_files;          // data_json
    std::string_view list_case_files_stamped;  // id, data_json, version, written_by, written_at
    // 1 id, 2 case_name, 3 case_number, 4 status, 5 folder_name, 6 assigned_officer, 7 created_at,
    // 8 updated_at, 9 summary, 10 data_json, 11 written_by, 12 written_at; replaces a row
    std::string_view put_case_file;
    // 1 case_name, 2 case_number, 3 status, 4 folder_name, 5 assigned_officer, 6 updated_at, 7 summary,
    // 8 data_json, 9 id, 10 written_by, 11 written_at
    std::string_view update_case_file;
    std::string_view update_case_file_if;  // the same, 12 the version the caller read
    std::string_view delete_case_file;     // 1 id
    std::string_view stamp_case_file;      // 1 id -> version, written_by, written_at

    std::string_view list_history;   // search_id, newest ten
    std::string_view add_history;    // 1 search_id, 2 created_at, 3 written_by
    std::string_view clear_history;

    // Copying a whole store (the move to the server): every column of every row.
    std::string_view all_watchlist;    // put_watchlist's columns 1-8
    std::string_view all_case_files;   // put_case_file's columns 1-12
    std::string_view all_history;      // search_id, created_at, written_by, written_at in row order
    std::string_view keep_watchlist;   // put_watchlist's parameters; an existing id is left alone
    std::string_view keep_case_file;   // put_case_file's parameters; an existing id is left alone
    std::string_view copy_history;     // 1 search_id, 2 created_at, 3 written_by, 4 written_at
    std::string_view count_watchlist;  // one text: the row count
    std::string_view count_case_files;
    std::string_view count_history;
    // Keeps other writers out of the three tables until the transaction ends.
    std::string_view lock_tables;
};

// One open connection of one command.
class Connection {
public:
    virtual ~Connection() = default;
    virtual StoreKind kind() const = 0;
    // How the rows travel: "encrypted (TLSv1.3)" or "not encrypted" for a
    // server, empty for a file on this machine.
    virtual std::string transport() const { return {}; }
    virtual const Statements& sql() const = 0;

    // A statement without rows. nullopt on success, otherwise the engine's
    // message; `changed` gets the number of rows it changed.
    virtual std::optional<std::string> execute(std::string_view sql, const std::vector<Param>& params,
                                               long long* changed = nullptr) = 0;
    // A query; each row goes to `on_row`, which answers nullopt or the reason
    // the row cannot be read. nullopt on success, otherwise the whole error
    // text: "Prepare failed: ", "Query failed: " or "Row error: " + message.
    virtual std::optional<std::string> query(std::string_view sql, const std::vector<Param>& params,
                                             const RowHandler& on_row) = 0;

    // Runs `body` in one transaction: committed when it answers nullopt,
    // rolled back otherwise (its text is the answer).
    std::optional<std::string> in_transaction(const std::function<std::optional<std::string>()>& body);

protected:
    virtual std::optional<std::string> begin() = 0;
    virtual std::optional<std::string> commit() = 0;
    virtual void rollback() = 0;
};

struct OpenResult {
    std::unique_ptr<Connection> connection;
    std::string error;  // "Create dir failed: ", "DB open failed: ", "Schema init failed: " + cause
    bool ok() const { return connection != nullptr; }
};

// Opens (creating when missing) the SQLite file at an absolute UTF-8 path and
// brings its schema up to date. A relative path is refused.
OpenResult open_database(const std::string& path, StoreKind kind = StoreKind::PrivateFile);

// The engine's "file:" URI of an absolute path: every byte but the unreserved
// ones and "/" percent-encoded, so the name is taken as it is.
std::string sqlite_file_uri(const std::filesystem::path& file);

// Resolves the configured store (private file, shared file or server) and
// opens it: the first step of every database command.
OpenResult open_configured_database();

// The SQLite file the configuration names (private or shared), whichever
// store is in use: the source of the move to the server.
OpenResult open_configured_file();

// Shorthands the command bodies use.
inline std::optional<std::string> execute(Connection& c, std::string_view sql, const std::vector<Param>& params,
                                          long long* changed = nullptr) {
    return c.execute(sql, params, changed);
}
inline std::optional<std::string> for_each_row(Connection& c, std::string_view sql, const RowHandler& on_row) {
    return c.query(sql, {}, on_row);
}

// Who writes: the login name and the machine's name ("rahman@desk-3"), kept
// with every row written.
const std::string& writer_name();

}  // namespace kestrium::db
