/*
 * Turns an HttpRequest into a configured libcurl handle, runs it on the calling thread and folds
 * the result into an HttpResponse. http_send collects the raw reply bytes first and picks a
 * decoder from the Content-Type afterwards, so the body it hands back is always valid UTF-8.
 * Failure is set only when no response status arrived; a 404 or 500 is a delivered reply, judged
 * by its status. Each call makes its own handle, so calls share nothing but the process-wide
 * libcurl initialisation. The UTF-8 helpers rest on one sequence scanner, and the key store uses
 * them to check secrets.
 */
#include "online/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace kestrium::online {
namespace {

// Must run before the first curl_easy_init. With call_once, concurrent first requests wait until
// the one initialisation has finished.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl write callback, called once per chunk. Returning a number other than size * count would
// make libcurl abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Loopback addresses never go through the system proxy, whatever no_proxy says.
std::string no_proxy_list() {
    std::string list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            list = value;
            break;
        }
    }
    // libcurl takes "*" as "no proxy for any host" only when it is the whole list; appending names
    // would destroy that meaning.
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "localhost,127.0.0.1,::1";
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The charset parameter of a Content-Type value, lower-cased; empty when none.
std::string charset_of(const char* content_type) {
    // libcurl yields a null pointer when the reply had no Content-Type.
    if (content_type == nullptr) return {};
    std::string type = lower(content_type);
    auto at = type.find("charset=");
    if (at == std::string::npos) return {};
    std::string cs = type.substr(at + 8);
    // The value ends at the next parameter or space, and quotes are dropped: for text/html;
    // charset="ISO-8859-1"; x=1 the result is iso-8859-1.
    cs = cs.substr(0, cs.find_first_of("; "));
    cs.erase(std::remove(cs.begin(), cs.end(), '"'), cs.end());
    return cs;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 byte values equal their code points, so two UTF-8 bytes are enough: 0xE9
            // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
size_t utf8_sequence(std::string_view s, size_t i) {
    // Requires i < s.size(); the lead byte is read without a check.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    // Allowed range of the second byte. It narrows for four lead bytes: 0xE0 and 0xF0 to refuse
    // overlong forms, 0xED to refuse surrogates, 0xF4 to stop at U+10FFFF. Leads 0xC0 and 0xC1
    // could only start overlong forms and match no branch below.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid. This test must come before the reads
    // of the following bytes.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

// Empty input is valid.
bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8_sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8_sequence(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so scanning resumes at the very next one: C3 41 becomes
            // U+FFFD and "A", while a character cut short after E2 82 becomes two replacement
            // characters.
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string url_without_query(std::string_view url) {
    // Without either character find_first_of gives npos and the whole URL is kept;
    // "/items?page=2#top" becomes "/items".
    return std::string(url.substr(0, url.find_first_of("?#")));
}

HttpResponse http_send(const HttpRequest& request) {
    HttpResponse out;
    global_init_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        out.failure = HttpResponse::Failure::Client;
        out.cause = "could not initialise libcurl";
        return out;
    }
    CURL* h = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    std::string raw;
    const std::string no_proxy = no_proxy_list();

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Any other scheme, such as file, is refused by libcurl and ends as a Transport failure.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &raw);
    if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (request.timeout_ms > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeout_ms);

    // Redirects are not followed, since libcurl's default is left alone: a 302 comes back as the
    // status. A body set on a GET is ignored.
    if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps this pointer instead of copying the body, so request.body must stay
        // unchanged until the transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            // POSTFIELDS alone would switch the request to POST; the CUSTOMREQUEST set above keeps
            // the caller's method name, for example PUT.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // Without this libcurl waits for "100 Continue" on larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    // The handle refers to this list without copying it, so it may be freed only after
    // curl_easy_perform; the guard does so on every return below.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(headers, curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Both conditions matter: a time-out after a 200 head leaves status at 200, so that exchange
    // is reported as delivered.
    if (rc != CURLE_OK && status == 0) {
        // No reply head: the request was not delivered or nothing came back.
        out.failure = HttpResponse::Failure::Transport;
        // libcurl's detailed message is preferred; the general text for the code stands in when
        // the buffer was left empty.
        out.cause = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
        while (!out.cause.empty() && (out.cause.back() == '\n' || out.cause.back() == ' ')) out.cause.pop_back();
        out.cause = lossy_utf8(out.cause);
        return out;
    }
    out.status = status;
    // A reply whose body broke off counts as an empty body.
    if (rc != CURLE_OK) raw.clear();

    // The string belongs to the curl handle, so it is read before the handle is cleaned up.
    const char* content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    std::string charset = charset_of(content_type);
    // Any other charset, or none at all, is read as UTF-8 with bad bytes replaced.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252")
        out.body = latin1_to_utf8(raw);
    else
        out.body = lossy_utf8(raw);
    return out;
}

// Codes missing from the table, such as 306, reach the default, as does 0, the status of an
// exchange that got no reply.
std::string reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "<unknown status code>";
    }
}

}  // namespace kestrium::online
