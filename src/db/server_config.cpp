/*
 * Loads, saves and checks the settings for reaching the database server. Loading and saving both
 * walk kMembers and reach the fields through member(), so the two agree on names. Loading accepts
 * any text values; whether they can be used is decided separately by check_server_config.
 */
#include "db/server_config.h"

#include "db/app_data_dir.h"
#include "db/json_reader.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>

namespace kestrium::db {
namespace {

// Also the order in which the members are written. Each name here needs a branch in member(),
// whose result is dereferenced without a null test.
constexpr const char* kMembers[] = {"store", "host", "port", "database", "user", "ca_file"};

std::string* member(ServerConfig& c, std::string_view key) {
    if (key == "store") return &c.store;
    if (key == "host") return &c.host;
    if (key == "port") return &c.port;
    if (key == "database") return &c.database;
    if (key == "user") return &c.user;
    if (key == "ca_file") return &c.ca_file;
    return nullptr;
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// A missing member keeps its default and an unknown one is ignored, but one known member that is
// not a text discards the whole file: "port": 5432 without quotes gives the defaults for
// everything.
ServerConfig load_server_config(const std::filesystem::path& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {};
        std::ostringstream text;
        text << in.rdbuf();
        auto parsed = parse_json(text.str());
        if (!parsed.ok() || !parsed.value.is_object()) return {};
        ServerConfig config;
        for (const char* key : kMembers) {
            auto it = parsed.value.find(key);
            if (it == parsed.value.end()) continue;
            if (!it->is_string()) return {};
            *member(config, key) = it->get<std::string>();
        }
        return config;
    } catch (...) {
        return {};
    }
}

std::string serialize_server_config(const ServerConfig& config) {
    // member() hands out a pointer for writing, so it needs a copy that is not const.
    ServerConfig copy = config;
    std::string text = "{";
    bool first = true;
    for (const char* key : kMembers) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += Json(key).dump() + ": " + Json(*member(copy, key)).dump();
    }
    return text + "\n}";
}

std::optional<std::string> save_server_config(const std::filesystem::path& file, const ServerConfig& config) {
    std::string text;
    try {
        // The JSON library throws when a setting is not valid UTF-8; caught here, the old file is
        // left as it was.
        text = serialize_server_config(config);
    } catch (const std::exception& e) {
        return std::string("Serialize failed: ") + e.what();
    }
    return replace_file(file, text);
}

PathResult server_config_path() {
    auto dir = find_app_data_dir();
    if (!dir.ok()) return PathResult{{}, dir.error};
    return PathResult{dir.path / kServerConfigFileName, {}};
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    if (!host.empty() && host.front() == '/') return true;  // a local socket folder
    std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

std::optional<std::string> check_server_config(const ServerConfig& c) {
    if (c.host.empty()) return "Server host is not set";
    // The client library reads a list of hosts from commas; one host only,
    // so the loopback test below speaks for the whole text.
    for (char ch : c.host)
        if (ch == ',' || ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\0')
            return "Server host must be one name or address: " + c.host;
    if (c.host.size() > 255) return "Server host is too long";
    // The length test comes before std::stoi, which would throw on a number too large for an int;
    // five digits give at most 99999.
    if (!all_digits(c.port) || c.port.size() > 5 || std::stoi(c.port) < 1 || std::stoi(c.port) > 65535)
        return "Server port must be a number from 1 to 65535: " + c.port;
    if (c.database.empty()) return "Server database is not set";
    if (c.user.empty()) return "Server user is not set";
    for (const std::string* s : {&c.database, &c.user, &c.ca_file})
        if (s->find('\0') != std::string::npos) return "Server settings must not hold a NUL character";
    // Sizes are in bytes: a name of 40 two-byte characters is 80 and is refused.
    if (c.database.size() > 63 || c.user.size() > 63) return "Server database and user names are at most 63 bytes";
    if (!c.ca_file.empty() && !std::filesystem::path(c.ca_file).is_absolute())
        return "Server certificate file must be an absolute path: " + c.ca_file;
    return std::nullopt;
}

std::string describe_server(const ServerConfig& c) {
    return c.user + "@" + c.host + ":" + c.port + "/" + c.database;
}

}  // namespace kestrium::db
