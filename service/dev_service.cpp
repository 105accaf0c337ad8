/*
 * Runs an HTTP service that stores watchlists and case files for registered devices, hands out
 * update and announcement data, and passes AI prompts to a provider under its own key. A request
 * first meets screen(), before its body is read; its route then identifies the caller where
 * needed, reads and parses the body within bounds, and calls the record store or the provider.
 * Checks return an optional Reply: a value is the refusal to send, empty means go on. start()
 * binds, then creates the connection guard, then accepts; stop() ends the server before the guard.
 */
#include "service/dev_service.h"

#include "base/json_nesting.h"
#include "online/http_client.h"
#include "service/connection_guard.h"
#include "service/record_store.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace kestrium::service {
namespace {

using online::HttpRequest;
using online::HttpResponse;

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(reply.body.dump(), "application/json");
}

// Gives nullopt both for a file that cannot be opened and for one that is not valid JSON, so
// callers cannot tell the two apart. The parser is told not to throw and returns a discarded value
// instead.
std::optional<Json> read_json_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    Json value = Json::parse(ss.str(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Splits a version into numbers: "v1.10.2-beta" loses the "v" and everything from the "-", and
// gives 1, 10, 2. A piece counts up to its first non-digit, so "3rc1" is 3 and "x" is 0.
std::vector<long> version_parts(std::string v) {
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
    v = v.substr(0, v.find_first_of("-+"));
    std::vector<long> parts;
    std::stringstream ss(v);
    std::string piece;
    while (std::getline(ss, piece, '.')) {
        long n = 0;
        for (char c : piece) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            n = n * 10 + (c - '0');
        }
        parts.push_back(n);
    }
    return parts;
}

// Model names go into the provider's URL path: letters, digits, ".", "_" and
// "-" only, beginning with a letter or digit (so never "." or "..").
bool valid_model_name(const std::string& model) {
    // The empty test must come first, because model[0] is read right after it.
    return !model.empty() && model.size() <= 100 && std::isalnum(static_cast<unsigned char>(model[0])) &&
           std::all_of(model.begin(), model.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

std::string redact(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, and the loop below would never end.
    if (secret.empty()) return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "[redacted]");
    return text;
}

// Takes the text of the first part of the first candidate. at() throws when a level is absent or
// of another type, and the catch turns that into an empty text, so an answer without text is not
// an error here.
std::string answer_text(const Json& reply) {
    try {
        const Json& part = reply.at("candidates").at(0).at("content").at("parts").at(0);
        if (part.contains("text") && part["text"].is_string()) return part["text"].get<std::string>();
    } catch (const std::exception&) {
    }
    return "";
}

// "application/json", in any case, with or without parameters ("; charset=utf-8").
bool is_json_media_type(const std::string& value) {
    // Without a ";" find() gives npos and substr() keeps the whole value. " Application/JSON ;
    // charset=utf-8" becomes " Application/JSON ", then is trimmed and put in lower case.
    std::string type = value.substr(0, value.find(';'));
    auto first = type.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    type = type.substr(first, type.find_last_not_of(" \t") - first + 1);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "application/json";
}

constexpr const char* kDeviceIdHeader = "X-Device-Id";
constexpr const char* kDeviceSecretHeader = "X-Device-Secret";
// How much of a refused body is still read (and dropped) before the connection closes.
constexpr std::size_t kDrainAfterRefusal = 64 * 1024;

// A token bucket per key: `per_minute` requests at once, refilled evenly.
class RateLimiter {
public:
    explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}

    // True when `key` may go on now; otherwise the seconds until it may.
    bool take(const std::string& key, long& retry_after_s) {
        using Clock = std::chrono::steady_clock;
        // Zero or less switches the limit off; the division further down needs a positive rate.
        if (per_minute_ <= 0) return true;
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        if (buckets_.size() > 10'000) buckets_.clear();  // forgetting only ever lets a caller through sooner
        // A new key starts with a full bucket, so it may send per_minute requests at once before
        // it has to wait for refills.
        auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(per_minute_), now});
        Bucket& b = it->second;
        if (!fresh) {
            double seconds = std::chrono::duration<double>(now - b.at).count();
            // At 30 a minute, 4 seconds bring back 2 tokens. The cap keeps a long pause from
            // saving up more than one full bucket.
            b.tokens = std::min<double>(per_minute_, b.tokens + seconds * per_minute_ / 60.0);
            b.at = now;
        }
        if (b.tokens >= 1.0) {
            b.tokens -= 1.0;
            return true;
        }
        // The time until one whole token is there, cut to whole seconds plus one so that it is
        // never zero: at 30 a minute with 0.25 tokens left, 0.75 * 60 / 30 = 1.5 becomes 2
        // seconds. A refused call takes no token.
        retry_after_s = static_cast<long>((1.0 - b.tokens) * 60.0 / per_minute_) + 1;
        return false;
    }

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    int per_minute_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

// Ends the connection after this answer: a body left unread must not be
// taken for the next request.
void close_after(httplib::Response& res) { res.set_header("Connection", "close"); }

}  // namespace

// Without a configured number, four threads per core, held between 16 and 256: 8 cores give 32.
// hardware_concurrency() may return 0 when it cannot tell, which then gives 16.
unsigned service_worker_threads(const ServiceConfig& config) {
    if (config.worker_threads > 0) return config.worker_threads;
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(4 * cores, 16u, 256u);
}

// Returns -1, 0 or 1. The shorter list is padded with zeros, so "1.2" equals "1.2.0", and the
// parts compare as numbers, so "1.10" is newer than "1.9". Suffixes are cut off beforehand, which
// makes "1.4.0-beta" equal to "1.4.0".
int compare_versions(const std::string& a, const std::string& b) {
    auto pa = version_parts(a), pb = version_parts(b);
    size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    if (pa < pb) return -1;
    if (pa > pb) return 1;
    return 0;
}

// Holds everything the handlers share. config must stay the first member: the store and the
// limiters are built from it, after the constructor's argument has been moved away.
struct DevService::Impl {
    ServiceConfig config;
    RecordStore store;
    httplib::Server server;
    RateLimiter proxy_limit;
    RateLimiter proxy_address_limit;
    RateLimiter register_limit;
    std::unique_ptr<ConnectionGuard> guard;  // from start() on

    explicit Impl(ServiceConfig c)
        : config(std::move(c)),
          store(config.database, config.device_quota_bytes,
                RegistrationLimits{config.registrations_per_address_per_day, config.address_quota_bytes,
                                   config.unused_device_expiry_s}),
          proxy_limit(config.proxy_per_minute),
          proxy_address_limit(config.proxy_per_address_per_minute),
          register_limit(config.registrations_per_minute) {}

    // The largest body `path` takes; 0 for routes without one.
    std::size_t body_limit(const std::string& path) const {
        if (path == "/api/register-device.php") return config.register_body_max;
        if (path == "/api/watchlist.php") return config.watchlist_body_max;
        if (path == "/api/investigation-files.php") return config.case_file_body_max;
        if (path == "/api/gemini-proxy.php") return config.proxy_body_max;
        return 0;
    }

    // The routes that screen() closes to callers without a valid device secret. A new route for
    // devices only has to be added here, and to body_limit() if it takes a body.
    static bool needs_device(const std::string& path) {
        return path == "/api/watchlist.php" || path == "/api/investigation-files.php" || path == "/api/gemini-proxy.php";
    }

    // The registered device a request comes from, by the secret in its headers.
    std::optional<Caller> caller_of(const httplib::Request& req) {
        return store.authenticate(req.get_header_value(kDeviceIdHeader), req.get_header_value(kDeviceSecretHeader));
    }

    // The body, read as it arrives: bounded in size and in the time it may
    // take, so a slow sender cannot hold a worker for long.
    std::optional<Reply> read_body(const httplib::ContentReader& reader, std::size_t limit, std::string& out) const {
        // One deadline for the whole body. It is tested whenever a piece arrives, while the
        // server's read timeout covers a sender that goes silent between pieces.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config.body_timeout_ms);
        bool too_large = false, too_slow = false;
        std::size_t dropped = 0;
        bool whole = reader([&](const char* data, std::size_t n) {
            // Tested before the append, so out never grows past limit, also when the sender
            // declared no length and screen() could not refuse it.
            if (too_large || out.size() + n > limit) {
                // Nothing past the bound is kept. A little more is read and
                // dropped: a sender still writing its body then reads the
                // refusal, where closing on unread bytes would reset the
                // connection under it.
                too_large = true;
                dropped += n;
                return dropped <= kDrainAfterRefusal && std::chrono::steady_clock::now() <= deadline;
            }
            // The assignment inside sets too_slow and the negation makes the result false, which
            // tells the reader to stop.
            if (std::chrono::steady_clock::now() > deadline) return !(too_slow = true);
            out.append(data, n);
            return true;
        });
        // Tested before the other outcomes: stopping the drain also makes the reader report
        // failure, and that must still be answered with 413 and not 408.
        if (too_large) {
            out.clear();
            return error_reply(413, "Request body too large: at most " + std::to_string(limit) + " bytes");
        }
        if (too_slow || !whole) return error_reply(408, "Request body not received in time");
        return std::nullopt;
    }

    bool origin_allowed(const std::string& origin) const {
        return std::find(config.allowed_origins.begin(), config.allowed_origins.end(), origin) !=
               config.allowed_origins.end();
    }

    void cors(const httplib::Request& req, httplib::Response& res) const {
        std::string origin = req.get_header_value("Origin");
        // An origin outside the list gets no CORS headers, so a browser keeps the answer from that
        // page.
        if (origin.empty() || !origin_allowed(origin)) return;
        res.set_header("Access-Control-Allow-Origin", origin);
        // The answer differs by origin, so a cache must not hand one page's copy to another.
        res.set_header("Vary", "Origin");
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Device-Id, X-Device-Secret");
    }

    // The request body as a JSON value, or a 400 reply. Nesting past the
    // limit would overflow the stack when the body is copied or stored.
    static std::optional<Reply> parse_body(const std::string& text, Json& body) {
        // Must run on the raw text, before the parser builds a nested value from it.
        if (auto fault = json_nesting_fault(text)) return error_reply(400, "Invalid JSON: " + *fault);
        body = Json::parse(text, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return error_reply(400, "Request body must be a JSON object");
        return std::nullopt;
    }

    // Runs before the body is read. A browser names the page's origin; one
    // outside the list is refused whatever it asks. Writes must say they
    // carry JSON: a form or a text/plain POST is what another site's page
    // can send without asking first.
    httplib::Server::HandlerResponse screen(const httplib::Request& req, httplib::Response& res) {
        // Refusals here come before the body is read, so the connection has to close; otherwise
        // the unread bytes would be read as the next request.
        auto refuse = [&](int status, const std::string& message) {
            send(res, error_reply(status, message));
            close_after(res);
            return httplib::Server::HandlerResponse::Handled;
        };
        // Comes first, so a request that is refused below also ends the guard's wait for its head.
        if (guard) guard->head_read(req.remote_addr, req.remote_port);
        if (req.has_header("Origin") && !origin_allowed(req.get_header_value("Origin")))
            return refuse(403, "Origin not allowed");
        // DELETE counts as a write because the record routes take a JSON body with it.
        const bool write = req.method == "POST" || req.method == "PUT" || req.method == "DELETE" || req.method == "PATCH";
        if (write && !is_json_media_type(req.get_header_value("Content-Type"))) {
            // The CORS headers go on before the refusal, so a page from an allowed origin can read
            // why it was turned away.
            cors(req, res);
            return refuse(415, "Content-Type must be application/json");
        }
        if (write && req.has_header("Content-Length")) {
            // Is 0 for a path without a body route, so a write with a declared body to an unknown
            // path is answered with 413.
            const std::size_t limit = body_limit(req.path);
            const std::string declared = req.get_header_value("Content-Length");
            std::size_t length = 0;
            // At most 19 digits pass, and the largest such number still fits in 64 bits, so
            // stoull() cannot overflow. Signs, blanks and an empty value fail the digit test and
            // are refused as well.
            bool number = !declared.empty() && declared.size() < 20 &&
                          std::all_of(declared.begin(), declared.end(), [](unsigned char c) { return std::isdigit(c); });
            if (number) length = std::stoull(declared);
            if (!number || length > limit) {
                cors(req, res);
                return refuse(413, "Request body too large: at most " + std::to_string(limit) + " bytes");
            }
        }
        // Case files, the watchlist and the AI proxy are for registered
        // devices only; the device identifier alone proves nothing.
        if (req.method != "OPTIONS" && needs_device(req.path) && !caller_of(req)) {
            cors(req, res);
            return refuse(401, "Device not registered: register with register-device.php and send its "
                               "X-Device-Id and X-Device-Secret headers");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void register_device(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        long retry = 0;
        // The limit is applied before the body is read, so a refused caller costs little; the body
        // is then still unread, hence close_after().
        if (!register_limit.take(req.remote_addr, retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            close_after(res);
            return send(res, error_reply(429, "Too many registrations from this address; try again in " +
                                                  std::to_string(retry) + " s"));
        }
        std::string text;
        if (auto bad = read_body(reader, config.register_body_max, text)) {
            close_after(res);
            return send(res, *bad);
        }
        Json body;
        // The body has been read whole by now, so this refusal and those below can leave the
        // connection open.
        if (auto bad = parse_body(text, body)) return send(res, *bad);
        // The type is tested before get_ref(), which throws when the value is not a string. The
        // length counts bytes, not characters.
        auto id = body.find("device_id");
        if (id == body.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
            id->get_ref<const std::string&>().size() > 256)
            return send(res, error_reply(400, "Missing device_id: expected a text of 1 to 256 bytes"));
        send(res, store.register_device(id->get<std::string>(), req.remote_addr));
    }

    // Answers 200 with the release when the feed is newer than the caller's version, and 204 when
    // it is not or when no feed is configured. The feed is read anew for each request, so a
    // changed file takes effect without a restart.
    void check_update(const httplib::Request& req, httplib::Response& res) const {
        if (!req.has_param("version") || req.get_param_value("version").empty())
            return send(res, error_reply(400, "Missing version"));
        if (config.release_feed.empty()) {
            res.status = 204;
            return;
        }
        auto feed = read_json_file(config.release_feed);
        if (!feed || !feed->is_object() || !(*feed)["version"].is_string())
            return send(res, error_reply(500, "Release feed unreadable"));
        // A feed at 1.4.0 is offered to a caller at 1.3.9; callers at 1.4.0 or 1.5.0 get 204.
        if (compare_versions((*feed)["version"].get<std::string>(), req.get_param_value("version")) <= 0) {
            res.status = 204;
            return;
        }
        Json out = Json::object();
        // Only these five fields go out. One that the feed lacks is sent as an empty text, so the
        // answer has the same members each time.
        for (const char* name : {"version", "notes", "pub_date", "url", "signature"})
            out[name] = feed->contains(name) ? (*feed)[name] : Json("");
        send(res, Reply{200, out});
    }

    void announcements(httplib::Response& res) const {
        // No configured file means an empty list, whereas a configured file that cannot be read is
        // an error.
        if (config.announcements.empty()) return send(res, Reply{200, Json::array()});
        auto list = read_json_file(config.announcements);
        if (!list || !list->is_array()) return send(res, error_reply(500, "Announcements file unreadable"));
        send(res, Reply{200, *list});
    }

    void gemini_proxy(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        // screen() has already turned unknown devices away; this second look-up supplies the owner
        // that the rate limit below is keyed on.
        auto caller = caller_of(req);
        if (!caller) return send(res, error_reply(401, "Device not registered"));
        long retry = 0;
        // The device limit is charged first, so a request that the address limit then refuses has
        // still used one of the device's tokens. Both are charged before the body is read, so a
        // malformed request counts too.
        if (!proxy_limit.take(caller->owner, retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            close_after(res);
            return send(res, error_reply(429, "Rate limit exceeded: at most " + std::to_string(config.proxy_per_minute) +
                                                  " AI requests a minute per device; try again in " +
                                                  std::to_string(retry) + " s"));
        }
        // Bounds the sum over all devices behind one address, which the limit per device cannot
        // do.
        if (!proxy_address_limit.take(req.remote_addr, retry)) {
            res.set_header("Retry-After", std::to_string(retry));
            close_after(res);
            return send(res, error_reply(429, "Rate limit exceeded: at most " +
                                                  std::to_string(config.proxy_per_address_per_minute) +
                                                  " AI requests a minute from one address; try again in " +
                                                  std::to_string(retry) + " s"));
        }
        std::string request_text;
        if (auto bad = read_body(reader, config.proxy_body_max, request_text)) {
            close_after(res);
            return send(res, *bad);
        }
        Json body;
        if (auto bad = parse_body(request_text, body)) return send(res, *bad);
        if (!body.contains("contents") || !body["contents"].is_string())
            return send(res, error_reply(400, "Missing contents"));
        // An absent model, or one that is not a string, falls back to the default; a string that
        // breaks the naming rule is refused below, as it would become part of the URL.
        std::string model = body.contains("model") && body["model"].is_string() ? body["model"].get<std::string>()
                                                                               : std::string("gemini-2.5-flash");
        if (!valid_model_name(model)) return send(res, error_reply(400, "Invalid model name"));
        if (body.contains("response_mime_type") && !body["response_mime_type"].is_string())
            return send(res, error_reply(400, "Invalid response_mime_type"));
        // Tested after the request itself, so a faulty request gets its 400 even when no key is
        // configured.
        if (config.provider_key.empty())
            return send(res, error_reply(503, "The AI proxy has no provider API key configured. Store your own "
                                              "Gemini API key in Settings, or start the service with GEMINI_API_KEY."));

        // Builds the provider's request around the prompt: {"contents": [{"parts": [{"text":
        // ...}]}], "generationConfig": {...}}. generationConfig is an empty object when the caller
        // names no MIME type.
        Json part = Json::object();
        part["text"] = body["contents"];
        Json content = Json::object();
        content["parts"] = Json::array({part});
        Json generation = Json::object();
        if (body.contains("response_mime_type")) generation["responseMimeType"] = body["response_mime_type"];
        Json upstream = Json::object();
        upstream["contents"] = Json::array({content});
        upstream["generationConfig"] = generation;

        // Trailing slashes are removed, since the path added below begins with one.
        std::string base = config.provider_base;
        while (!base.empty() && base.back() == '/') base.pop_back();
        HttpRequest out;
        out.method = "POST";
        out.url = base + "/v1beta/models/" + model + ":generateContent";
        out.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", config.provider_key}};
        out.body = upstream.dump();
        out.user_agent = "Kestrium-Service/1.0";
        out.timeout_ms = config.provider_timeout_ms;
        HttpResponse reply = online::http_send(out);
        // No HTTP answer at all is reported as 502. The cause goes through redact() so that the
        // key cannot reach the caller in an error text.
        if (!reply.delivered())
            return send(res, error_reply(502, redact("AI provider connection failed: " + reply.cause, config.provider_key)));
        if (reply.success()) {
            // A body that is not JSON is a 502, while valid JSON without the expected text gives
            // 200 with an empty text, because answer_text() falls back to "".
            Json parsed = Json::parse(reply.body, nullptr, false);
            if (parsed.is_discarded()) return send(res, error_reply(502, "Invalid Gemini API response"));
            return send(res, Reply{200, Json{{"text", answer_text(parsed)}}});
        }
        // The raw body is the message unless it is JSON with an error.message text. A discarded
        // parse result is not an object, so the test below is false for it and the raw body stays.
        std::string message = reply.body;
        Json parsed = Json::parse(reply.body, nullptr, false);
        if (parsed.is_object() && parsed["error"].is_object() && parsed["error"]["message"].is_string())
            message = parsed["error"]["message"].get<std::string>();
        // The provider's status is kept, so callers still see overload and rate limits.
        std::string text = "Gemini API error (" + std::to_string(reply.status) + " " +
                           online::reason_phrase(reply.status) + "): " + message;
        send(res, error_reply(static_cast<int>(reply.status), redact(text, config.provider_key)));
    }

    // Registers the four methods of one record route. The arguments are pointers to RecordStore
    // members, called with the caller first and, for the three writes, the parsed body second.
    template <typename List, typename Create, typename Update, typename Remove>
    void records(const char* path, List list, Create create, Update update, Remove remove) {
        // Who asks comes from the headers alone: a device_id in the query is
        // no longer read (it would only show in logs and histories).
        server.Get(path, [this, list](const httplib::Request& req, httplib::Response& res) {
            cors(req, res);
            auto caller = caller_of(req);
            if (!caller) return send(res, error_reply(401, "Device not registered"));
            send(res, (store.*list)(*caller));
        });
        // Taken from the same table that screen() uses, so a declared length and the bytes really
        // read are held to one bound.
        const std::size_t limit = body_limit(path);
        // Turns a store method into a handler that checks the caller, then reads, parses and
        // stores. The inner lambda copies method and limit, since it outlives this function.
        auto with_body = [this, limit](auto method) {
            return [this, method, limit](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
                cors(req, res);
                auto caller = caller_of(req);
                // The connection closes because the body is unread here, unlike the parse failure
                // further down, which comes after a complete read.
                if (!caller) {
                    close_after(res);
                    return send(res, error_reply(401, "Device not registered"));
                }
                std::string text;
                if (auto bad = read_body(reader, limit, text)) {
                    close_after(res);
                    return send(res, *bad);
                }
                Json body;
                if (auto bad = parse_body(text, body)) return send(res, *bad);
                send(res, (store.*method)(*caller, body));
            };
        };
        server.Post(path, with_body(create));
        server.Put(path, with_body(update));
        server.Delete(path, with_body(remove));
    }

    // Called by start() before the port is bound, so every handler is in place when the first
    // request comes.
    void routes() {
        const auto& c = config;
        // The library has one limit for all routes, so it must be the largest of the four;
        // body_limit() then sets the tighter one for each route.
        server.set_payload_max_length(
            std::max({c.register_body_max, c.watchlist_body_max, c.case_file_body_max, c.proxy_body_max}));
        // The library takes seconds and microseconds: 2500 ms becomes 2 s and 500,000 µs. Writing
        // uses the same setting as reading.
        server.set_read_timeout(c.read_timeout_ms / 1000, (c.read_timeout_ms % 1000) * 1000);
        server.set_write_timeout(c.read_timeout_ms / 1000, (c.read_timeout_ms % 1000) * 1000);
        server.set_keep_alive_timeout(c.idle_timeout_s);
        const unsigned workers = service_worker_threads(c);
        // The library calls this when it starts to listen, and owns the pool it gets back.
        server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
        server.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) { return screen(req, res); });
        // Answers a browser's preflight question. That carries no device headers, which is why
        // screen() exempts OPTIONS from the device check.
        server.Options(R"(/api/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            cors(req, res);
            res.status = 204;
        });
        server.Get("/api/check-update.php", [this](const httplib::Request& req, httplib::Response& res) {
            cors(req, res);
            check_update(req, res);
        });
        server.Get("/api/announcements.php", [this](const httplib::Request& req, httplib::Response& res) {
            cors(req, res);
            announcements(res);
        });
        server.Post("/api/register-device.php",
                    [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                        cors(req, res);
                        register_device(req, res, reader);
                    });
        server.Post("/api/gemini-proxy.php",
                    [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                        cors(req, res);
                        gemini_proxy(req, res, reader);
                    });
        records("/api/watchlist.php", &RecordStore::list_watchlist, &RecordStore::create_watchlist,
                &RecordStore::update_watchlist, &RecordStore::delete_watchlist);
        records("/api/investigation-files.php", &RecordStore::list_investigation_files,
                &RecordStore::create_investigation_file, &RecordStore::update_investigation_file,
                &RecordStore::delete_investigation_file);
        // Files below this mount are served without a device secret, since needs_device() does not
        // list them.
        if (!config.files.empty()) server.set_mount_point("/files", config.files.string());
        // Fills in only empty error answers, such as the library's own 404, so the messages set by
        // the handlers stay as they are.
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                res.set_content(Json{{"error", online::reason_phrase(res.status)}}.dump(),
                                "application/json");
        });
        // The library logs after it has written the answer, which makes this the place to tell the
        // guard that the connection waits for its next head.
        server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            if (guard) guard->answered(req.remote_addr, req.remote_port);
            // Method, path and status only: bodies carry prompts and case data.
            std::fprintf(stderr, "service: %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });
    }
};

DevService::DevService(ServiceConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

DevService::~DevService() { stop(); }

bool DevService::start(std::string& error) {
    // The store was opened in the constructor, which has no way to return a failure, so it is
    // reported here before any port is taken.
    if (!impl_->store.ok()) {
        error = "cannot open the database: " + impl_->store.open_error();
        return false;
    }
    impl_->routes();
    // One service per port: the library's default (SO_REUSEPORT) would let a
    // second service bind the same port and split the requests with the
    // first. SO_REUSEADDR alone only lets a restart take the port at once.
    impl_->server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    const auto& c = impl_->config;
    // Port 0 asks the system for a free port. port_ keeps the one really bound, which the guard
    // and origin() need.
    if (c.port == 0) {
        port_ = impl_->server.bind_to_any_port(c.host);
    } else {
        port_ = impl_->server.bind_to_port(c.host, c.port) ? c.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + c.host + ":" + std::to_string(c.port);
        return false;
    }
    // The guard needs the bound port, and must exist before the thread below accepts, because
    // handlers read this pointer without a lock. It scans at a fifth of the head timeout, held
    // between 20 and 200 ms: 10,000 ms gives 200, 500 gives 100, and 50 gives 20.
    impl_->guard = std::make_unique<ConnectionGuard>(
        port_, ConnectionLimits{c.head_timeout_ms, c.pending_per_address, std::min(200L, std::max(20L, c.head_timeout_ms / 5))});
    // start() returns at once. The port is already bound, so a client that connects before the
    // loop runs waits in the queue.
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

// Blocks until the server ends, and returns at once if start() failed or the thread has been
// joined before.
void DevService::wait() {
    if (thread_.joinable()) thread_.join();
}

// Waits up to about two seconds for the accept loop to come up. After a failed start or an earlier
// stop there is no thread to wait for, so the destructor can call this in every case.
void DevService::stop() {
    // A stop that comes before the accept loop runs would be lost.
    for (int i = 0; i < 2000 && thread_.joinable() && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server.stop();
    wait();
    // Last, once the server thread has ended, because handlers and the logger still use the guard
    // until then.
    impl_->guard.reset();
}

// Meaningful only after start() has succeeded, since port_ is set there.
std::string DevService::origin() const { return "http://" + impl_->config.host + ":" + std::to_string(port_); }

std::string DevService::api_base() const { return origin() + "/api"; }

}  // namespace kestrium::service
