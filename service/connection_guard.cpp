/*
 * Watches the sockets on one local port and shuts down those whose peer is slow to send a request
 * head, or whose address holds too many such connections. A background thread calls scan() at an
 * interval; scan() matches the process's open descriptors with the table in conns_, which request
 * handlers update through head_read() and answered(). A connection's clock runs from the scan that
 * first sees it, or from its last answer, and is ignored while a request is handled. mutex_ guards
 * conns_, stop_ and cut_; scan() takes it itself.
 */
#include "service/connection_guard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kestrium::service {
namespace {

struct Peer {
    std::string addr;
    int port = 0;
};

// Gives nullopt for a descriptor that is not a socket, where getsockname() fails, and for socket
// families other than IPv4 and IPv6. scan() can therefore try it on any descriptor.
std::optional<int> local_port(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::nullopt;
    if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return std::nullopt;
}

// The peer of a connected socket, written as the HTTP library writes it.
std::optional<Peer> peer_of(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&ss);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return Peer{text, ntohs(in->sin_port)};
    }
    if (ss.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return Peer{text, ntohs(in6->sin6_port)};
    }
    return std::nullopt;
}

// Handlers and scan() must arrive at the same key for one connection, so both address texts have
// to be written alike.
std::string key_of(const std::string& addr, int port) { return addr + "|" + std::to_string(port); }

}  // namespace

ConnectionGuard::ConnectionGuard(int port, ConnectionLimits limits) : port_(port), limits_(limits) {
    thread_ = std::thread([this] { run(); });
}

ConnectionGuard::~ConnectionGuard() {
    {
        // Set under the lock, so run() cannot miss it between testing stop_ and starting to wait.
        // The join then lets a scan in progress finish before the members go.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ConnectionGuard::head_read(const std::string& addr, int port) {
    std::lock_guard lock(mutex_);
    // Creates the entry if a handler is faster than the first scan. Its fd is then still -1, and
    // created starts the grace period scan() gives such entries.
    Conn& c = conns_[key_of(addr, port)];
    if (c.addr.empty()) {
        c.addr = addr;
        c.created = Clock::now();
    }
    c.reading_head = false;
}

void ConnectionGuard::answered(const std::string& addr, int port) {
    std::lock_guard lock(mutex_);
    auto it = conns_.find(key_of(addr, port));
    // The entry may already be gone, for instance because scan() cut the connection; there is then
    // nothing to restart.
    if (it == conns_.end()) return;
    it->second.reading_head = true;
    it->second.since = Clock::now();
}

long ConnectionGuard::cut() const {
    std::lock_guard lock(mutex_);
    return cut_;
}

void ConnectionGuard::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(limits_.scan_interval_ms));
        if (stop_) break;
        // scan() locks the same mutex, which is not recursive, so holding it here would deadlock.
        // An early wake-up only makes a scan come sooner.
        lock.unlock();
        scan();
        lock.lock();
    }
}

void ConnectionGuard::scan() {
    // This service's connections: sockets on its port with a peer.
    std::map<std::string, std::pair<int, Peer>> live;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(dir)) {
            char* end = nullptr;
            long fd = std::strtol(e->d_name, &end, 10);
            // Skips "." and "..", which are not numbers, and the descriptor of this very directory
            // listing.
            if (end == e->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
            auto port = local_port(static_cast<int>(fd));
            if (!port || *port != port_) continue;
            auto peer = peer_of(static_cast<int>(fd));
            if (!peer) continue;  // the listening socket
            live[key_of(peer->addr, peer->port)] = {static_cast<int>(fd), *peer};
        }
        ::closedir(dir);
    }

    const auto now = Clock::now();
    std::vector<std::pair<int, std::string>> to_cut;
    {
        std::lock_guard lock(mutex_);
        // A connection an earlier scan has seen (fd >= 0) is dropped as soon as its socket is
        // missing. One known only from a handler gets five seconds to appear.
        for (auto it = conns_.begin(); it != conns_.end();) {
            auto found = live.find(it->first);
            // Gone; or marked by a handler before a scan saw it, and long gone since.
            if (found == live.end() && (it->second.fd >= 0 || now - it->second.created > std::chrono::seconds(5))) {
                it = conns_.erase(it);
                continue;
            }
            if (found != live.end()) it->second.fd = found->second.first;
            ++it;
        }
        for (const auto& [key, fd_peer] : live) {
            // A new entry starts with reading_head true, so its deadline counts from this scan.
            auto [it, fresh] = conns_.try_emplace(key);
            if (fresh) {
                it->second.fd = fd_peer.first;
                it->second.addr = fd_peer.second.addr;
                it->second.since = now;
                it->second.created = now;
            }
        }
        // A head that takes too long, from a connection or after an answer.
        std::map<std::string, std::vector<std::pair<Clock::time_point, std::string>>> waiting;
        for (auto& [key, c] : conns_) {
            if (c.fd < 0 || !c.reading_head) continue;
            if (now - c.since > std::chrono::milliseconds(limits_.head_timeout_ms)) {
                to_cut.emplace_back(c.fd, key);
                continue;
            }
            waiting[c.addr].emplace_back(c.since, key);
        }
        // Beyond its share, an address loses its oldest waiting connections.
        for (auto& [addr, list] : waiting) {
            // With a share of 16 and 19 waiting connections, the sort puts the oldest first and i
            // runs over 0, 1 and 2, so three are cut and 16 stay. Those already past the deadline
            // are not in the list.
            if (static_cast<int>(list.size()) <= limits_.pending_per_address) continue;
            std::sort(list.begin(), list.end());
            for (std::size_t i = 0; i + limits_.pending_per_address < list.size(); ++i)
                to_cut.emplace_back(conns_[list[i].second].fd, list[i].second);
        }
        // Erased only now, because the loop above still looks up descriptors in conns_ by key.
        for (const auto& [fd, key] : to_cut) conns_.erase(key);
    }
    for (const auto& [fd, key] : to_cut) {
        // The descriptor may have been closed and reused since the scan:
        // only the same connection is shut down.
        auto port = local_port(fd);
        auto peer = peer_of(fd);
        if (!port || *port != port_ || !peer || key_of(peer->addr, peer->port) != key) continue;
        ::shutdown(fd, SHUT_RDWR);
        // Locked for the count alone, so handlers are not held up during the socket calls.
        std::lock_guard lock(mutex_);
        ++cut_;
    }
}

}  // namespace kestrium::service
