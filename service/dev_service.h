// The maker's web service as a stand-alone development server: update
// check, announcements, AI proxy, remote watchlist and case files, all under
// "/api" on a loopback address.
#pragma once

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
};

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
