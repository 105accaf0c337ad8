// Where the database lies: the per-user data configuration file and the
// choice between the private database and an administrator's shared one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrium::db {

struct DataVisibilityConfig {
    std::string visibility = "private";  // "private" or "shared"; hand edits kept as they are
    std::string shared_db_path;          // the shared database file itself; empty when unset
};

inline constexpr const char* kDataConfigFileName = "vantrel_data_config.json";
inline constexpr const char* kPrivateDatabaseFileName = "vantrel_data.db";

// The default record when the file is missing or unusable; never fails and
// never touches the file.
DataVisibilityConfig load_data_config(const std::filesystem::path& file);

// The pretty-printed four-line form the file holds (no final newline).
std::string serialize_data_config(const DataVisibilityConfig& config);

// Replaces the file atomically (temporary file in the same folder, then a
// rename), so a reader never sees half a file. Returns the error text.
std::optional<std::string> save_data_config(const std::filesystem::path& file, const DataVisibilityConfig& config);

// Writes the text as the file's whole new content, atomically (temporary
// file in the same folder, then a rename). "Create dir failed: " or "Write
// config failed: " + the cause.
std::optional<std::string> replace_file(const std::filesystem::path& file, const std::string& text);

// Why a shared database location cannot be used, or nullopt: the path must
// be absolute, hold no NUL, name a file in an existing folder, and that file
// must be absent or already an SQLite database.
std::optional<std::string> check_shared_db_path(const std::string& path);

struct PathResult {
    std::filesystem::path path;
    std::string error;  // "Failed to get/create app data directory", or a relative shared path
    bool shared = false;  // database_path: the shared file of the visibility setting
    bool ok() const { return error.empty(); }
};

// vantrel_data_config.json in the application-data folder.
PathResult data_config_path();

// The database file for the next command, read anew from the configuration.
// A shared path that is not absolute is an error, never the working folder.
PathResult database_path();

}  // namespace kestrium::db
