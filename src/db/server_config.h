// The database server a unit shares: which store the commands use (the file
// of the visibility setting, or the server) and how to reach the server. Kept
// in its own file beside vantrel_data_config.json, so that file and its
// commands stay as they are. The password is never in this file: it lives in
// the key store (db/server_password.h).
#pragma once

#include "db/data_config.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::db {

struct ServerConfig {
    std::string store = "file";  // "file" (private or shared, by the visibility setting) or "server"
    std::string host;            // name or address; a loopback host may go without TLS
    std::string port = "5432";
    std::string database;
    std::string user;
    std::string ca_file;  // PEM roots that sign the server's certificate; empty: the system's roots
};

inline constexpr const char* kServerConfigFileName = "vantrel_data_server.json";

// Defaults when the file is missing or unusable; never fails.
ServerConfig load_server_config(const std::filesystem::path& file);
std::string serialize_server_config(const ServerConfig& config);
std::optional<std::string> save_server_config(const std::filesystem::path& file, const ServerConfig& config);

// vantrel_data_server.json in the application-data folder.
PathResult server_config_path();

// localhost, 127.0.0.0/8, ::1, or a local socket folder.
bool is_loopback_host(std::string_view host);

// Why the server part cannot be used, or nullopt. Host, database and user
// are required; the port is a number from 1 to 65535.
std::optional<std::string> check_server_config(const ServerConfig& config);

// "user@host:port/database", for the settings dialog and error texts.
std::string describe_server(const ServerConfig& config);

}  // namespace kestrium::db
