// This device's standing with the maker's web service: the secret the
// service issued it on first contact, kept in the key store. Every request
// that reads or writes case files or the watchlist, and every AI proxy
// request, carries it in a header; the device identifier alone is no
// credential (every user of one machine has the same one).
#pragma once

#include "base/command.h"
#include "online/key_store.h"

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrium::online {

inline constexpr const char* kDeviceIdHeader = "X-Device-Id";
inline constexpr const char* kDeviceSecretHeader = "X-Device-Secret";
inline constexpr long kServiceTimeoutMs = 20'000;

struct ServiceCredentials {
    std::string device_id;
    std::string secret;
};

using Headers = std::vector<std::pair<std::string, std::string>>;
Headers credential_headers(const ServiceCredentials& credentials);

// One registration with the service at `api_base` (".../api"), or an error text.
std::variant<ServiceCredentials, std::string> register_device(const std::string& api_base,
                                                              const std::string& device_id,
                                                              long timeout_ms = kServiceTimeoutMs);

// The credentials kept in `store` for this service and identifier; with none
// (or `renew`, after the service no longer knew them) a new registration,
// which is kept. One registration at a time per process.
std::variant<ServiceCredentials, std::string> service_credentials(const std::string& api_base,
                                                                  const std::string& device_id, const KeyStore& store,
                                                                  bool renew = false);

// What gets the credentials: false for the kept ones, true to register anew.
using CredentialsSource = std::function<std::variant<ServiceCredentials, std::string>(bool renew)>;

// The page's road to case files and the watchlist on the service inside the
// desktop host: the host adds the credentials, so the secret never reaches
// the page. Arguments `endpoint` ("watchlist.php" or
// "investigation-files.php"), `method` (GET, POST, PUT, DELETE) and for all
// but GET `body` (a JSON object). Answer {status, body}: the service's status
// and its JSON body ({} when it sent none).
Outcome service_request(const Args& args, const HostServices& host);
std::optional<std::string> check_service_request_body(const nlohmann::ordered_json& value);
inline constexpr ArgSpec kServiceRequestArgs[] = {
    {"endpoint", ArgKind::Text},
    {"method", ArgKind::Text},
    {"body", ArgKind::Custom, true, &check_service_request_body},
};

// The body of service_request with its service and credentials given.
Outcome service_request_to(const std::string& api_base, const CredentialsSource& credentials,
                           const std::string& endpoint, const std::string& method, const nlohmann::ordered_json& body,
                           long timeout_ms = kServiceTimeoutMs);

}  // namespace kestrium::online
