/*
 * Sends the page's requests to the web service with this device's credentials in the headers,
 * registering the device when no usable secret is kept. service_request binds the base address,
 * device identifier and key store into a CredentialsSource; service_request_to checks its
 * arguments, asks that source for credentials, sends, and asks again with renewal after a first
 * 401. The source leads to service_credentials, which reads and writes one key-store slot under a
 * process-wide lock and falls back to register_device.
 */
#include "online/service_device.h"

#include "base/device_id.h"
#include "online/http_client.h"
#include "online/online_commands.h"
#include "online/service_url.h"

#include <exception>
#include <mutex>

namespace kestrium::online {
namespace {

using Json = nlohmann::ordered_json;

std::string trim_right_slash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Parsing without exceptions turns an HTML page into a discarded value, which is no object, so it
// ends as, say, "Request failed (500)". A missing "error" member reads as null and goes the same
// way.
std::string error_of(const HttpResponse& res) {
    Json parsed = Json::parse(res.body, nullptr, false);
    if (parsed.is_object() && parsed["error"].is_string()) return parsed["error"].get<std::string>();
    return "Request failed (" + std::to_string(res.status) + ")";
}

}  // namespace

Headers credential_headers(const ServiceCredentials& c) {
    return {{kDeviceIdHeader, c.device_id}, {kDeviceSecretHeader, c.secret}};
}

std::variant<ServiceCredentials, std::string> register_device(const std::string& api_base, const std::string& device_id,
                                                              long timeout_ms) {
    const std::string url = trim_right_slash(api_base) + "/register-device.php";
    HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.headers = {{"Content-Type", "application/json"}};
    req.body = Json{{"device_id", device_id}}.dump();
    req.timeout_ms = timeout_ms;
    HttpResponse res = http_send(req);
    if (!res.delivered()) return "Network error: " + res.cause + " (URL: " + url + ")";
    if (!res.success()) return "Device registration failed: " + error_of(res);
    Json body = Json::parse(res.body, nullptr, false);
    // is_object must come first, since indexing by name is only valid on an object, and get_ref
    // needs the string check before it. An empty secret is refused like a missing one.
    if (!body.is_object() || !body["device_secret"].is_string() || body["device_secret"].get_ref<const std::string&>().empty())
        return std::string("Device registration failed: the service's answer has no device secret");
    return ServiceCredentials{device_id, body["device_secret"].get<std::string>()};
}

std::variant<ServiceCredentials, std::string> service_credentials(const std::string& api_base,
                                                                  const std::string& device_id, const KeyStore& store,
                                                                  bool renew) {
    // Two first calls at once would register twice and keep one of the two.
    static std::mutex mutex;
    // Held through the registration request too, so a caller waiting here can then find the secret
    // the first one kept.
    std::lock_guard lock(mutex);
    const std::string service = trim_right_slash(api_base);
    // A kept secret serves only when both service and device match: after a change of the
    // configured address it is passed over, and the new registration overwrites the slot.
    if (!renew) {
        if (auto kept = store.read(kServiceSecretSlot)) {
            Json value = Json::parse(*kept, nullptr, false);
            if (value.is_object() && value["service"] == service && value["device_id"] == device_id &&
                value["secret"].is_string())
                return ServiceCredentials{device_id, value["secret"].get<std::string>()};
        }
    }
    auto fresh = register_device(service, device_id);
    if (auto* c = std::get_if<ServiceCredentials>(&fresh)) {
        Json value = Json::object();
        value["service"] = service;
        value["device_id"] = device_id;
        value["secret"] = c->secret;
        // Not kept is not fatal: this request still goes, the next registers again.
        store.write(kServiceSecretSlot, value.dump());
    }
    return fresh;
}

std::optional<std::string> check_service_request_body(const Json& value) {
    if (value.is_object() || value.is_null()) return std::nullopt;
    return std::string("invalid type: expected a JSON object");
}

Outcome service_request_to(const std::string& api_base, const CredentialsSource& credentials,
                           const std::string& endpoint, const std::string& method, const Json& body, long timeout_ms) {
    if (endpoint != "watchlist.php" && endpoint != "investigation-files.php")
        return Outcome::failure("Unknown service endpoint");
    if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE")
        return Outcome::failure("Unknown request method");
    // A null body passes check_service_request_body, which doesn't know the method; here it is
    // accepted for GET alone, which sends none.
    if (method != "GET" && !body.is_object()) return Outcome::failure("Missing request body");
    const std::string url = trim_right_slash(api_base) + "/" + endpoint;
    // At most two rounds: attempt 0 asks for the kept credentials, attempt 1 for renewed ones. A
    // second 401 isn't retried but goes back to the page as status 401.
    for (int attempt = 0;; ++attempt) {
        auto got = credentials(attempt > 0);
        if (auto* error = std::get_if<std::string>(&got)) return Outcome::failure(*error);
        HttpRequest req;
        req.method = method;
        req.url = url;
        req.headers = credential_headers(std::get<ServiceCredentials>(got));
        req.headers.emplace_back("Content-Type", "application/json");
        if (method != "GET") req.body = body.dump();
        req.timeout_ms = timeout_ms;
        HttpResponse res = http_send(req);
        if (!res.delivered()) return Outcome::failure("Network error: " + res.cause + " (URL: " + url + ")");
        // A service that no longer knows the kept secret (its data reset) gets one new registration.
        if (res.status == 401 && attempt == 0) continue;
        // An HTTP error still makes a successful Outcome: a 404 with an HTML page gives status 404
        // and body {}. The caller has to look at the status.
        Json answer = Json::object();
        answer["status"] = res.status;
        Json parsed = Json::parse(res.body, nullptr, false);
        answer["body"] = parsed.is_discarded() ? Json::object() : parsed;
        return Outcome::success(std::move(answer));
    }
}

Outcome service_request(const Args& args, const HostServices&) {
    try {
        const std::string api_base = remote_api_base_url();
        const std::string device = device_identifier();
        KeyStore store = default_key_store();
        // The references hold because the source is used only within the call below, while these
        // locals live.
        CredentialsSource source = [&](bool renew) { return service_credentials(api_base, device, store, renew); };
        return service_request_to(api_base, source, args.text("endpoint"), args.text("method"), args.raw("body"));
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("Service request failed: ") + e.what());
    }
}

}  // namespace kestrium::online
