// One plain HTTP(S) GET into memory, through libcurl.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrium::update {

// The build setting KESTRIUM_UPDATE_MAX_BYTES (default 512 MiB).
extern const std::uint64_t kDefaultMaxBodyBytes;

struct HttpGetOptions {
    long timeout_seconds = 600;
    long connect_timeout_seconds = 30;
    // The body is held in memory: a longer one is refused, by its declared
    // length before it comes and by its count while it streams.
    std::uint64_t max_body_bytes = kDefaultMaxBodyBytes;
    // When set, every URL fetched (the first and each redirect's target) must
    // pass: nullopt lets it through, a text is why it may not be fetched.
    std::function<std::optional<std::string>(const std::string& url)> allow_url;
};

struct HttpReply {
    long status = 0;
    std::vector<unsigned char> body;
};

// Which stage failed, so callers can word their own texts.
struct HttpError {
    enum class Stage { Client, Transfer } stage;
    std::string cause;
};

// The host of an absolute http(s) URL, lower-cased (an IPv6 address in
// brackets), and its scheme; nullopt when it is not one or carries a user name.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    std::string port;  // the scheme's default port when none is written
};
std::optional<UrlOrigin> url_origin(const std::string& url);
bool is_loopback_host(const std::string& host);

std::variant<HttpReply, HttpError> http_get(const std::string& url, const HttpGetOptions& options = {});

}  // namespace kestrium::update
