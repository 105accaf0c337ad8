// Watchlist rows and case files of the development service, kept per
// device in SQLite. Every change names the calling device; a row can be
// changed or deleted only by the device that created it, and read by any
// device once its owner shares it.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace kestrium::service {

using Json = nlohmann::ordered_json;

// The answer to one request: an HTTP status and a JSON body.
struct Reply {
    int status = 200;
    Json body;
};

class RecordStore {
public:
    // An empty path keeps everything in memory.
    explicit RecordStore(const std::filesystem::path& database);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string& open_error() const { return open_error_; }

    Reply list_watchlist(const std::string& device);
    Reply create_watchlist(const Json& body);
    Reply update_watchlist(const Json& body);
    Reply delete_watchlist(const Json& body);

    Reply list_investigation_files(const std::string& device);
    Reply create_investigation_file(const Json& body);
    Reply update_investigation_file(const Json& body);
    Reply delete_investigation_file(const Json& body);

private:
    // Who owns row `id` of `table`: nullopt when no such row.
    std::optional<std::string> owner_of(const char* table, const std::string& id);
    Reply remove(const char* table, const Json& body);

    std::mutex mutex_;  // one connection, requests arrive on several threads
    sqlite3* db_ = nullptr;
    std::string open_error_;
};

Reply error_reply(int status, const std::string& message);

}  // namespace kestrium::service
