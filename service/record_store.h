// Watchlist rows and case files of the development service, kept per
// device in SQLite. A device is known by the secret the service issued it
// when it registered (the device identifier alone is no credential: every
// user of a machine has the same one, and it is easily learnt). A row can be
// changed or deleted only by the registration that created it, and read by
// any device once its owner shares it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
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

// The device a request comes from, after its secret has been checked.
struct Caller {
    std::string owner;      // the registration's own key (SHA-256 of its secret)
    std::string device_id;  // as the device gave it
    std::string address;    // the address it registered from
};

// What registrations may cost: how many one address may make a day, what
// all registrations of one address may keep together, and how long one that
// was never used stays.
struct RegistrationLimits {
    int per_address_per_day = 50;
    std::uint64_t address_quota_bytes = 128ull * 1024 * 1024;
    long unused_expiry_s = 24 * 3600;
};

class RecordStore {
public:
    // An empty path keeps everything in memory. `quota_bytes` bounds what one
    // registration keeps in both tables together.
    explicit RecordStore(const std::filesystem::path& database, std::uint64_t quota_bytes = 64ull * 1024 * 1024,
                         RegistrationLimits limits = {});
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string& open_error() const { return open_error_; }

    // A new registration for `device_id` from `address`: {device_id,
    // device_secret}. Each call makes another (every user of one machine has
    // its own), up to the address's registrations a day (429 beyond). Old
    // registrations that were never used are removed first.
    Reply register_device(const std::string& device_id, const std::string& address = {});
    // The registration of `secret`; nullopt when there is none (or the
    // identifier does not match it, when one is given).
    std::optional<Caller> authenticate(const std::string& device_id, const std::string& secret);

    Reply list_watchlist(const Caller& caller);
    Reply create_watchlist(const Caller& caller, const Json& body);
    Reply update_watchlist(const Caller& caller, const Json& body);
    Reply delete_watchlist(const Caller& caller, const Json& body);

    Reply list_investigation_files(const Caller& caller);
    Reply create_investigation_file(const Caller& caller, const Json& body);
    Reply update_investigation_file(const Caller& caller, const Json& body);
    Reply delete_investigation_file(const Caller& caller, const Json& body);

private:
    // Who owns row `id` of `table`: nullopt when no such row; an empty text
    // for a row no registration has claimed.
    std::optional<std::string> owner_of(const char* table, const std::string& id);
    bool shared(const char* table, const std::string& id);
    Reply remove(const char* table, const Caller& caller, const Json& body);
    // Bytes `owner` keeps, leaving out row `id` of `table` (the one being replaced).
    std::uint64_t stored_bytes(const std::string& owner, const char* table, const std::string& id);
    std::optional<Reply> over_quota(const Caller& caller, const char* table, const std::string& id, std::uint64_t adding);

    std::uint64_t address_bytes(const std::string& address, const std::string& owner, const char* table,
                                const std::string& id);
    void expire_unused();

    std::uint64_t quota_bytes_;
    RegistrationLimits limits_;
    std::mutex mutex_;  // one connection, requests arrive on several threads
    sqlite3* db_ = nullptr;
    std::string open_error_;
};

Reply error_reply(int status, const std::string& message);

}  // namespace kestrium::service
