// One blocking HTTP exchange over libcurl, shared by the AI gateway, the
// announcements fetch and the development service's proxy.
//
// TLS peers are always verified and the system's proxy settings (the usual
// http_proxy / https_proxy / no_proxy variables) apply; loopback is never
// sent through a proxy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrium::online {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string user_agent;
    long timeout_ms = 0;  // whole exchange; 0 = unbounded
};

struct HttpResponse {
    enum class Failure { None, Client, Transport };
    Failure failure = Failure::None;
    std::string cause;  // set when failure != None; never names the URL's query
    long status = 0;
    std::string body;   // UTF-8 text (decoded from the reply's charset, invalid bytes replaced)

    bool delivered() const { return failure == Failure::None; }
    bool success() const { return status >= 200 && status <= 299; }
};

HttpResponse http_send(const HttpRequest& request);

// "Not Found" for 404; "<unknown status code>" for a code without a standard phrase.
std::string reason_phrase(long status);

// The URL without its query and fragment, for messages.
std::string url_without_query(std::string_view url);

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace kestrium::online
