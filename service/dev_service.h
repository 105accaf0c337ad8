// The maker's web service as a stand-alone development server: update
// check, announcements, AI proxy, remote watchlist and case files, all under
// "/api" on a loopback address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::service {

struct ServiceConfig {
    std::string host = "127.0.0.1";
    int port = 0;                         // 0: any free port
    std::filesystem::path release_feed;   // {version, notes, pub_date, url, signature}; none: never newer
    std::filesystem::path announcements;  // JSON array; none: []
    std::filesystem::path database;       // SQLite file; none: in memory
    std::filesystem::path files;          // served read-only under /files (update packages)
    std::string provider_base = "https://generativelanguage.googleapis.com";
    std::string provider_key;             // none: the proxy refuses
    long provider_timeout_ms = 55'000;    // inside the host's 60-second proxy bound
    // Page origins allowed to call from a browser (CORS).
    // The desktop page and the interface's development server.
    std::vector<std::string> allowed_origins = {"kestrium://app", "http://localhost:5173", "http://127.0.0.1:5173"};

    // Largest request body per route, in bytes (a longer one is refused with
    // 413 before it is read, or as soon as it passes the bound).
    std::size_t register_body_max = 4 * 1024;
    std::size_t watchlist_body_max = 256 * 1024;
    std::size_t case_file_body_max = 17 * 1024 * 1024;  // a 16 MiB case file and its envelope
    std::size_t proxy_body_max = 4 * 1024 * 1024;
    // What one registered device may keep (case files and watchlist together).
    std::uint64_t device_quota_bytes = 64ull * 1024 * 1024;
    // AI proxy answers per registered device per minute; registrations per
    // caller address per minute.
    int proxy_per_minute = 30;
    int registrations_per_minute = 20;
    // Registrations are free, so one address is bounded too: registrations
    // a day, AI answers a minute and what its devices keep together; a
    // registration never used is removed after a day.
    int registrations_per_address_per_day = 50;
    int proxy_per_address_per_minute = 60;
    std::uint64_t address_quota_bytes = 128ull * 1024 * 1024;
    long unused_device_expiry_s = 24 * 3600;

    // Connections: the longest wait for the next bytes of a request (or for
    // room to write the answer), the longest a kept-alive connection may sit
    // idle, and the longest a request body may take to arrive in all.
    long read_timeout_ms = 5'000;
    long idle_timeout_s = 2;
    long body_timeout_ms = 30'000;
    // A request head (its line and every header) must arrive whole within
    // this time, and one address may keep at most this many connections
    // waiting for theirs: slow senders cannot take every worker.
    long head_timeout_ms = 10'000;
    int pending_per_address = 16;
    // Worker threads; 0: four per core, at least 16 (the library's own
    // default is one per core, at least 8, which eight idle connections fill).
    unsigned worker_threads = 0;
};

// The worker count `config` asks for on this machine.
unsigned service_worker_threads(const ServiceConfig& config);

// -1 when a is older than b, 0 when equal, 1 when newer ("1.0.10" > "1.0.9";
// a leading "v" and a "-suffix" are ignored).
int compare_versions(const std::string& a, const std::string& b);

class DevService {
public:
    explicit DevService(ServiceConfig config);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // Binds and starts answering on a background thread.
    bool start(std::string& error);
    // Blocks until stop() (from another thread or a signal handler's thread).
    void wait();
    void stop();

    int port() const { return port_; }
    std::string origin() const;    // http://127.0.0.1:<port>
    std::string api_base() const;  // origin() + "/api"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace kestrium::service
