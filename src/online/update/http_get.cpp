/*
 * Fetches a URL into memory through libcurl, and splits URLs into scheme, host and port so that
 * origins can be compared. Each pass of the loop in http_get uses a new curl handle whose write
 * callback fills that pass's reply and stops at the byte limit. With a URL rule set, the loop
 * follows redirects itself so that the rule sees a target before it is requested; without one,
 * libcurl follows them. Failures come back as an HttpError naming the stage, while an HTTP error
 * status is still a reply.
 */
#include "online/update/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#ifndef KESTRIUM_UPDATE_MAX_BYTES
#define KESTRIUM_UPDATE_MAX_BYTES 536870912ULL
#endif

namespace kestrium::update {

// The header's extern declaration gives this const external linkage; a namespace-scope const would
// otherwise be local to this file.
const std::uint64_t kDefaultMaxBodyBytes = KESTRIUM_UPDATE_MAX_BYTES;

namespace {

// Shared between http_get and append_body through CURLOPT_WRITEDATA. too_large lets http_get tell
// a refusal for size from another write error.
struct BodySink {
    std::vector<unsigned char>* body;
    std::uint64_t max_bytes;
    bool too_large = false;
};

// Called by libcurl for each piece of the body; a return value other than the piece's size makes
// the transfer fail with CURLE_WRITE_ERROR. With a limit of 10 and 8 bytes held, a piece of 2
// still fits and a piece of 3 is refused whole.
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

// Must run before the first easy handle is made. call_once makes threads that arrive together wait
// for the one initialisation.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<UrlOrigin> url_origin(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // libcurl hands out an allocated string, so it is copied and released with curl_free. A part
    // the URL lacks gives nullopt.
    auto part = [&](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(u.get(), which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
        std::string out = value;
        curl_free(value);
        return out;
    };
    // A user name in the authority ("https://service@elsewhere/") is a
    // classic way to make a URL look as if it went to another host.
    if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD)) return std::nullopt;
    auto scheme = part(CURLUPART_SCHEME);
    auto host = part(CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    auto lower = [](std::string v) {
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
        return v;
    };
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port) return std::nullopt;
    UrlOrigin o{lower(*scheme), lower(*host), *port};
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    while (!o.host.empty() && o.host.back() == '.') o.host.pop_back();  // "host." is "host"
    return o;
}

bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || host.starts_with("127.");
}

std::variant<HttpReply, HttpError> http_get(const std::string& url, const HttpGetOptions& options) {
    global_init_once();
    // Without a URL rule libcurl follows redirects itself; with one, each hop
    // is looked at before it is fetched.
    std::string current = url;
    // hop counts the redirects already followed, so at most eleven requests are made here: the
    // first URL and ten targets.
    for (int hop = 0;; ++hop) {
        if (options.allow_url)
            if (auto why = options.allow_url(current)) return HttpError{HttpError::Stage::Transfer, *why};
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) return HttpError{HttpError::Stage::Client, "could not create the HTTP client"};

        // Reply and sink are new for each hop, which keeps a redirect's own body out of the final
        // one.
        HttpReply reply;
        BodySink sink{&reply.body, options.max_body_bytes};
        char errbuf[CURL_ERROR_SIZE] = {0};
        CURL* h = curl.get();
        const long follow = options.allow_url ? 0L : 1L;
        // The chain stops at the first option libcurl refuses. NOSIGNAL keeps timeouts from using
        // signals, which matters in a process with several threads. The timeouts belong to one
        // handle, so under a URL rule they count anew for each hop.
        bool ok = curl_easy_setopt(h, CURLOPT_URL, current.c_str()) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_TIMEOUT, options.timeout_seconds) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  // Release downloads are commonly redirected to a file host; never to another scheme.
                  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow) == CURLE_OK &&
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
        // libcurl may leave the error buffer empty, hence the fallback to the general text for the
        // code.
        if (rc != CURLE_OK) {
            std::string cause = errbuf[0] ? errbuf : curl_easy_strerror(rc);
            return HttpError{HttpError::Stage::Transfer, cause};
        }
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
        char* location = nullptr;
        // With following switched off, libcurl reports here the absolute URL it would have gone
        // to. A 3xx answer without a target, such as 304, is returned as the reply. The text
        // belongs to the handle, so it is copied into current before the next pass frees that
        // handle.
        if (options.allow_url && reply.status >= 300 && reply.status < 400 &&
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
            if (hop >= 10) return HttpError{HttpError::Stage::Transfer, "too many redirects"};
            current = location;
            continue;
        }
        return reply;
    }
}

}  // namespace kestrium::update
