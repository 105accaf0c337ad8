// Slow senders take only their own share of the service: every request head
// must arrive whole within a deadline, and one address may hold only so many
// connections that have not sent theirs. The HTTP library gives no hook on
// its accepted sockets, so a watch thread finds them among this process's
// descriptors (Linux) and shuts down the ones over a limit; the library then
// closes them as it would a dropped connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kestrium::service {

struct ConnectionLimits {
    long head_timeout_ms = 10'000;    // the request line and every header, from the connection or the last answer
    int pending_per_address = 16;     // connections of one address may wait for their head beyond this many: no
    long scan_interval_ms = 200;
};

class ConnectionGuard {
public:
    ConnectionGuard(int port, ConnectionLimits limits);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // The head of a request from this peer has been read.
    void head_read(const std::string& addr, int port);
    // Its answer has gone: the connection waits for its next head.
    void answered(const std::string& addr, int port);

    // Connections ended by the guard so far (for the log and tests).
    long cut() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Conn {
        int fd = -1;
        std::string addr;
        Clock::time_point since;  // waiting for a head since
        bool reading_head = true;
        Clock::time_point created;
    };
    void run();
    void scan();

    int port_;
    ConnectionLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    long cut_ = 0;
    std::map<std::string, Conn> conns_;  // by "addr|port" of the peer
    std::thread thread_;
};

}  // namespace kestrium::service
