// A loopback HTTP server for tests: fixed answers by path, requests recorded.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrium::update::testing {

// The field order matters to callers that use braces: {200, body} sets the first two and leaves
// the content type, delay and chunking at their defaults.
struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/octet-stream";
    int delay_ms = 0;  // a slow download
    bool chunked = false;  // sent without a declared length
};

// One GET handler serves every path: a redirect wins over an answer, and a path with neither gets
// a 404. The handler runs on the server's threads while the test calls the public methods, so
// mutex_ guards the two maps and the request list.
class LoopbackServer {
public:
    // The handler is set before the port is bound, and the constructor returns only once the
    // server runs, so port() and url() are valid from then on.
    LoopbackServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The target keeps the query string and the path doesn't: "/a?v=1" is recorded whole
            // but looked up as "/a".
            requests_.push_back(req.target);
            // The mutex isn't recursive, so a callback that calls answer(), redirect() or
            // requests() would block for good.
            if (on_request) on_request(req.path);
            if (auto moved = redirects_.find(req.path); moved != redirects_.end()) {
                res.status = 302;
                res.set_header("Location", moved->second);
                return;
            }
            auto it = answers_.find(req.path);
            if (it != answers_.end() && it->second.delay_ms > 0) {
                int delay = it->second.delay_ms;
                // The lock is released for the wait so that other requests and answer() aren't
                // held up. The lookup is then repeated under the lock.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                lock.lock();
                it = answers_.find(req.path);
            }
            if (it == answers_.end()) {
                res.status = 404;
                res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
                return;
            }
            res.status = it->second.status;
            if (it->second.chunked) {
                // The provider runs after this handler has returned and released the lock, so it
                // holds its own copy of the body instead of pointing into the map.
                auto body = std::make_shared<std::string>(it->second.body);
                res.set_chunked_content_provider(it->second.content_type, [body](size_t offset, httplib::DataSink& sink) {
                    if (offset < body->size()) {
                        // A body of 2500 bytes goes out as 1024, 1024 and 452 bytes, and the call
                        // at offset 2500 ends the stream.
                        size_t n = std::min<size_t>(1024, body->size() - offset);
                        if (!sink.write(body->data() + offset, n)) return false;
                    } else {
                        sink.done();
                    }
                    return true;
                });
                return;
            }
            if (!it->second.body.empty() || it->second.status != 204)
                res.set_content(it->second.body, it->second.content_type);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // stop() makes listen_after_bind return, which lets join() finish. The thread must be
        // joined here, as destroying a joinable std::thread ends the process.
        server_.stop();
        thread_.join();
    }

    void answer(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    // Answers `path` with a 302 to `location`.
    void redirect(const std::string& path, std::string location) {
        std::lock_guard lock(mutex_);
        redirects_[path] = std::move(location);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Called (under the server's lock) as each request arrives; set before requests are made.
    std::function<void(const std::string& path)> on_request;

    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, std::string> redirects_;
    std::vector<std::string> requests_;
};

}  // namespace kestrium::update::testing
