#include "online/update/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#ifndef KESTRIUM_UPDATE_MAX_BYTES
#define KESTRIUM_UPDATE_MAX_BYTES 536870912ULL
#endif

namespace kestrium::update {

const std::uint64_t kDefaultMaxBodyBytes = KESTRIUM_UPDATE_MAX_BYTES;

namespace {

struct BodySink {
    std::vector<unsigned char>* body;
    std::uint64_t max_bytes;
    bool too_large = false;
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->max_bytes) {
        sink->too_large = true;
        return 0;  // ends the transfer
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::variant<HttpReply, HttpError> http_get(const std::string& url, const HttpGetOptions& options) {
    global_init_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return HttpError{HttpError::Stage::Client, "could not create the HTTP client"};

    HttpReply reply;
    BodySink sink{&reply.body, options.max_body_bytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT, options.timeout_seconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              // Release downloads are commonly redirected to a file host; never to another scheme.
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes)) == CURLE_OK;
    if (!ok) return HttpError{HttpError::Stage::Client, "could not configure the HTTP client"};

    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && sink.too_large))
        return HttpError{HttpError::Stage::Transfer,
                         "the answer is larger than the limit of " + std::to_string(options.max_body_bytes) + " bytes"};
    if (rc != CURLE_OK) {
        std::string cause = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        return HttpError{HttpError::Stage::Transfer, cause};
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace kestrium::update
