// One plain HTTP(S) GET into memory, through libcurl.
#pragma once

#include <cstdint>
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

std::variant<HttpReply, HttpError> http_get(const std::string& url, const HttpGetOptions& options = {});

}  // namespace kestrium::update
