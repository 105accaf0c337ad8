// One short-lived SQLite connection per command, and the statement helper
// every database command uses (prepared afresh, numbered text/NULL
// parameters only, no explicit transaction).
#pragma once

#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrium::db {

class Connection {
public:
    explicit Connection(sqlite3* handle) : db_(handle) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    std::string last_message() const;

private:
    sqlite3* db_;
};

struct OpenResult {
    std::unique_ptr<Connection> connection;
    std::string error;  // "Create dir failed: ", "DB open failed: ", "Schema init failed: " + cause
    bool ok() const { return connection != nullptr; }
};

// Opens (creating when missing) the database file at an absolute UTF-8 path
// and makes sure the three tables exist. A relative path is refused.
OpenResult open_database(const std::string& path);

// The engine's "file:" URI of an absolute path: every byte but the unreserved
// ones and "/" percent-encoded, so the name is taken as it is.
std::string sqlite_file_uri(const std::filesystem::path& file);

// Resolves the configured database and opens it: the first step of every
// database command.
OpenResult open_configured_database();

using Param = std::optional<std::string>;  // nullopt binds NULL

class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Empty when the statement was prepared; otherwise the engine's message.
    const std::string& prepare_error() const { return prepare_error_; }
    std::optional<std::string> bind(const std::vector<Param>& params);

    enum class Step { Row, Done, Error };
    Step step();
    std::string last_message() const;

    // Reads a column that must be text (or NULL when `nullable`); nullopt
    // and the reason in `error` otherwise.
    std::optional<std::optional<std::string>> text_column(int index, bool nullable, std::string& error) const;

private:
    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string prepare_error_;
};

// Prepares, binds and runs a statement that returns no rows. nullopt on
// success, otherwise the engine's message.
std::optional<std::string> execute(Connection& connection, std::string_view sql, const std::vector<Param>& params);

// Runs a query without parameters and hands each row to `on_row`, which
// answers nullopt or the reason the row cannot be read. nullopt on success,
// otherwise the full error text: "Prepare failed: ", "Query failed: " (the
// first step), or "Row error: " (a later step, or a row `on_row` refused).
std::optional<std::string> for_each_row(Connection& connection, std::string_view sql,
                                        const std::function<std::optional<std::string>(const Statement&)>& on_row);

}  // namespace kestrium::db
