// The PostgreSQL engine: a database server a unit shares.
#pragma once

#include "db/database.h"
#include "db/server_config.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrium::db {

// Connects (reusing an idle connection of this process to the same server
// when one answers) and brings the schema up to date once per process.
// TLS is required, with the server's name checked against its certificate,
// unless the host is loopback. A password goes to a loopback server only in
// a SCRAM exchange bound to TLS, and to a socket folder only when the server
// runs as the folder's owner and others cannot write to it.
// "DB open failed: " or "Schema init failed: " + the cause.
OpenResult open_server(const ServerConfig& config, const std::optional<std::string>& password);

// The client library's connection settings for a server, in order.
std::vector<std::pair<std::string, std::string>> server_connection_settings(const ServerConfig& config,
                                                                            const std::optional<std::string>& password);

// The user that owns a socket folder, or nullopt when it is no folder or
// every user may write to it.
std::optional<std::string> socket_folder_owner(const std::string& folder);

// Why a password must not be sent to this server's address, or nullopt.
std::optional<std::string> password_channel_fault(const ServerConfig& config);

// Closes the idle connections this process keeps.
void close_idle_server_connections();

}  // namespace kestrium::db
