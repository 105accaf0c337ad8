// Loopback HTTP servers for tests: a scripted fake (records what it was
// sent, answers what the test set) and a raw socket server for replies
// no well-behaved server library would produce.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace kestrium::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;  // raw target after '?', empty when none
    std::string body;
    httplib::Headers headers;
    // httplib compares header names without regard to case. An absent header reads as an empty
    // string, the same as one sent empty.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Handlers run on the server's own threads while the test thread scripts and inspects, so the
// script and the record are touched under mutex_.
class FakeHttpServer {
public:
    FakeHttpServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::string query;
            // Joins the parsed parameters as k=v pairs: a=1 and b=2 become "a=1&b=2".
            for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
            int status;
            std::string body, type;
            int delay;
            {
                // The lock ends before the sleep, so a delayed reply doesn't block last(), count()
                // or reply(). The count rises on arrival, so a request whose client gave up
                // waiting is counted too.
                std::lock_guard lock(mutex_);
                last_ = RecordedRequest{req.method, req.path, query, req.body, req.headers};
                ++count_;
                status = status_;
                body = body_;
                type = type_;
                delay = delay_ms_;
            }
            if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            res.status = status;
            // With both body and type empty no content is set, which gives a reply without a
            // content type.
            if (!body.empty() || !type.empty()) res.set_content(body, type.empty() ? "application/json" : type);
        };
        server_.Get(R"(.*)", handler);
        server_.Post(R"(.*)", handler);
        // Bound before the thread starts, so port() and origin() are valid as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeHttpServer() {
        // stop() before the accept loop runs would be lost and join() would wait forever.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_.stop();
        // The thread uses server_ and the handler's members, so it must end before they are
        // destroyed.
        thread_.join();
    }

    void reply(int status, std::string body, std::string type = "application/json") {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        type_ = std::move(type);
    }
    void delay(int ms) {
        std::lock_guard lock(mutex_);
        delay_ms_ = ms;
    }
    RecordedRequest last() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    RecordedRequest last_;
    int count_ = 0;
    int status_ = 200;
    std::string body_ = "{}";
    std::string type_ = "application/json";
    int delay_ms_ = 0;
    int port_ = 0;
};

// Answers every connection with `raw` bytes as they stand, then closes.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string raw) : raw_(std::move(raw)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system choose one; getsockname reads the choice back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] {
            // Serves one connection at a time and then accepts again, so a test may call more than
            // once.
            while (!stop_) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) break;
                // The request is read once and its content dropped. MSG_NOSIGNAL keeps a client
                // that has already gone from ending the test process with SIGPIPE.
                char buf[8192];
                ::recv(c, buf, sizeof buf, 0);
                ::send(c, raw_.data(), raw_.size(), MSG_NOSIGNAL);
                ::shutdown(c, SHUT_RDWR);
                ::close(c);
            }
        });
    }
    // Shutting the listening socket down wakes the blocked accept, which then fails and ends the
    // loop; join has to come after that or it could wait forever.
    ~RawReplyServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string raw_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback port with nothing listening on it.
inline int closed_port() {
    // Port 0 makes the system pick a free port. The socket never listens and is closed before the
    // return, so a connection to it is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace kestrium::testing
