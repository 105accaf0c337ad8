// One plain HTTP(S) GET into memory, through libcurl.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace kestrium::update {

struct HttpGetOptions {
    long timeout_seconds = 600;
    long connect_timeout_seconds = 30;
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
