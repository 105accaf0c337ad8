// The host's one road to the AI model: the direct request with the user's
// provider key, or the maker's proxy identified by the device identifier.
#pragma once

#include "online/service_device.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::online {

inline constexpr const char* kDefaultModel = "gemini-2.5-flash";
inline constexpr const char* kDirectUserAgent = "Kestrium/1.0";
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
inline constexpr long kProxyTimeoutMs = 60'000;
// The direct form has no bound of its own upstream; two minutes keeps a
// stalled provider from holding a task forever.
inline constexpr long kDirectTimeoutMs = 120'000;

struct InvokeGeminiParams {
    std::optional<std::string> model;
    std::string contents;
    std::optional<std::string> response_mime_type;
};

// The provider's model-name form ("gemini-2.5-flash", "gemini-1.5-pro-002"):
// 1 to 100 letters, digits, ".", "-" and "_", beginning with a letter or a
// digit. The name becomes a segment of the request path, so nothing else
// ("/", "?", "%", "..") may pass.
bool is_valid_model_name(std::string_view model);

// Why `value` is not an InvokeGeminiParams (object or 3-element array), or nullopt.
std::optional<std::string> check_invoke_gemini_params(const nlohmann::ordered_json& value);
// Only for values that passed the check.
InvokeGeminiParams decode_invoke_gemini_params(const nlohmann::ordered_json& value);

struct GatewayConfig {
    std::string api_base;             // provider origin, e.g. https://generativelanguage.googleapis.com
    std::string remote_api_base_url;  // the maker's service, ".../api"
    std::function<std::optional<std::string>()> load_key;
    std::function<std::string()> device_id;
    // The device's registration with the service, sent with every proxy
    // request (none: the request goes without, as to an older service).
    CredentialsSource service_credentials;
    long direct_timeout_ms = kDirectTimeoutMs;
    long proxy_timeout_ms = kProxyTimeoutMs;
};

struct GatewayResult {
    bool ok = false;
    std::string text;  // the answer on success, the error text otherwise
};

// The body of invoke_gemini. Never throws.
GatewayResult call_gemini(const InvokeGeminiParams& params, const GatewayConfig& config);

// The request bodies, member order as the provider and the proxy expect.
nlohmann::ordered_json direct_request_body(const InvokeGeminiParams& params);
nlohmann::ordered_json proxy_request_body(const InvokeGeminiParams& params, const std::string& model,
                                          const std::string& device_id);
// candidates[0].content.parts[0].text, or "" when any step is missing.
std::string direct_answer_text(const nlohmann::ordered_json& reply);

}  // namespace kestrium::online
