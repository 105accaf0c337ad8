/*
 * Sends one prompt to the model and turns the outcome into a GatewayResult holding either the
 * answer or an error text. call_gemini settles the model name, checks it and then asks for a key:
 * with one the request goes straight to the provider, without one to the proxy. Both roads post a
 * JSON body through http_send and look at client failure, transport failure, status and body in
 * that order. Raw arguments have to pass check_invoke_gemini_params before
 * decode_invoke_gemini_params may read them. Nothing is kept here between calls; key, device
 * identifier and credentials come from callbacks in the config.
 */
#include "online/gemini_gateway.h"

#include "online/http_client.h"

#include <exception>

namespace kestrium::online {
namespace {

using Json = nlohmann::ordered_json;

// The decoder's words for a JSON value of the wrong type.
std::string describe(const Json& v) {
    // Scalars are shown with their value and containers only by kind, so 7 gives "integer `7`"
    // while a large array adds just "sequence" to the message. dump() puts the quotes around
    // strings.
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::string: return "string " + v.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

// Returns nullopt when the value is acceptable. `optional` only admits null; a member that is
// absent altogether is the caller's matter. For 7 the result is "invalid type: integer `7`,
// expected a string".
std::optional<std::string> check_text(const Json& v, bool optional) {
    if (v.is_string()) return std::nullopt;
    if (optional && v.is_null()) return std::nullopt;
    return "invalid type: " + describe(v) + ", expected a string";
}

// Error causes and provider replies may quote the key, so texts built from them pass through here
// before they leave direct_form.
std::string without_key(std::string text, const std::optional<std::string>& key) {
    // An empty key has to return early: searching for an empty string succeeds at every position,
    // so the loop would never end.
    if (!key || key->empty()) return text;
    for (size_t at = text.find(*key); at != std::string::npos; at = text.find(*key, at))
        text.replace(at, key->size(), "[redacted]");
    return text;
}

// The `error.message` of a provider error reply, else the whole body.
std::string direct_error_message(const std::string& body) {
    // With exceptions turned off, a body that is not JSON parses to a discarded value. That is not
    // an object, so the raw body is returned.
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_object()) {
        auto err = parsed.find("error");
        if (err != parsed.end() && err->is_object()) {
            auto msg = err->find("message");
            if (msg != err->end() && msg->is_string()) return msg->get<std::string>();
        }
    }
    return body;
}

// Here `error` is itself the text: {"error":"busy"} gives "busy". An `error` of another type, such
// as the provider's nested object, leaves the whole body as the message.
std::string proxy_error_message(const std::string& body) {
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_object()) {
        auto err = parsed.find("error");
        if (err != parsed.end() && err->is_string()) return err->get<std::string>();
    }
    return body;
}

// Callers append a path that starts with a slash, so "base//" has to become "base" to avoid a
// doubled one.
std::string trim_right_slash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

GatewayResult fail(std::string text) { return {false, std::move(text)}; }

// `model` goes into the path without escaping, so it must have passed is_valid_model_name before
// this is called.
GatewayResult direct_form(const InvokeGeminiParams& params, const std::string& model, const std::string& key,
                          const GatewayConfig& config) {
    HttpRequest req;
    req.method = "POST";
    // The key travels in a header, never in the URL, so no URL the host
    // logs or reports can reveal it.
    req.url = trim_right_slash(config.api_base) + "/v1beta/models/" + model + ":generateContent";
    req.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", key}};
    req.body = direct_request_body(params).dump();
    req.user_agent = kDirectUserAgent;
    req.timeout_ms = config.direct_timeout_ms;

    HttpResponse res = http_send(req);
    if (res.failure == HttpResponse::Failure::Client) return fail(without_key("HTTP client error: " + res.cause, key));
    if (res.failure == HttpResponse::Failure::Transport) return fail(without_key("Network error: " + res.cause, key));
    if (res.success()) {
        // Only a body that is not JSON counts as a failure here. Valid JSON without an answer text
        // is a success with an empty string.
        Json parsed = Json::parse(res.body, nullptr, false);
        if (parsed.is_discarded()) return fail("Invalid Gemini API response");
        return {true, direct_answer_text(parsed)};
    }
    std::string status = std::to_string(res.status) + " " + reason_phrase(res.status);
    return fail(without_key("Gemini API error (" + status + "): " + direct_error_message(res.body), key));
}

GatewayResult proxy_form(const InvokeGeminiParams& params, const std::string& model, const GatewayConfig& config) {
    // Calling an empty std::function throws, so a config without this callback sends an empty
    // identifier instead.
    const std::string device = config.device_id ? config.device_id() : std::string();
    const std::string url = trim_right_slash(config.remote_api_base_url) + "/gemini-proxy.php";
    HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.body = proxy_request_body(params, model, device).dump();
    req.user_agent = kBrowserUserAgent;
    req.timeout_ms = config.proxy_timeout_ms;

    HttpResponse res;
    // Runs at most twice. Only a delivered 401 on the first attempt, with a credentials source
    // set, leads to a second; a 401 on that one is kept and reported as an error below. The body
    // is built once and shared by both attempts.
    for (int attempt = 0;; ++attempt) {
        // Assigned anew in each round, so the refused credentials are not sent along with their
        // replacements.
        req.headers = {{"Content-Type", "application/json"}};
        if (config.service_credentials) {
            // The argument is false on the first attempt and true on the second, which asks for a
            // new registration. A string in the result is an error text, and the call ends without
            // sending.
            auto got = config.service_credentials(attempt > 0);
            if (auto* error = std::get_if<std::string>(&got)) return fail(*error);
            for (auto& h : credential_headers(std::get<ServiceCredentials>(got))) req.headers.push_back(std::move(h));
        }
        res = http_send(req);
        // A service that no longer knows the kept secret gets one new registration.
        if (!(config.service_credentials && res.delivered() && res.status == 401 && attempt == 0)) break;
    }
    if (res.failure == HttpResponse::Failure::Client) return fail("HTTP client error: " + res.cause);
    // The URL can be quoted because it is made of the configured base and a fixed script name;
    // credentials travel in the headers.
    if (res.failure == HttpResponse::Failure::Transport)
        return fail("Network error: " + res.cause + " (URL: " + url + ")");
    if (res.success()) {
        Json parsed = Json::parse(res.body, nullptr, false);
        if (parsed.is_discarded()) return fail("Invalid proxy response");
        // {"text":"hi"} gives "hi". Other valid JSON is still a success, with an empty answer.
        if (parsed.is_object()) {
            auto text = parsed.find("text");
            if (text != parsed.end() && text->is_string()) return {true, text->get<std::string>()};
        }
        return {true, ""};
    }
    return fail(proxy_error_message(res.body));
}

}  // namespace

bool is_valid_model_name(std::string_view model) {
    if (model.empty() || model.size() > 100) return false;
    // Spelled out as ASCII ranges because std::isalnum depends on the locale; bytes of accented or
    // other non-ASCII letters are refused.
    auto alnum = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    // This is what stops "..": dots are allowed further on, so "a..b" passes, but without a slash
    // it stays a single path segment.
    if (!alnum(static_cast<unsigned char>(model.front()))) return false;
    for (unsigned char c : model)
        if (!alnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

std::optional<std::string> check_invoke_gemini_params(const Json& value) {
    if (value.is_object()) {
        // The first fault found is the one reported: {"model":5} is told about the type of
        // `model`, not about the missing `contents`. Members with other names are ignored.
        for (const char* name : {"model", "response_mime_type"}) {
            auto it = value.find(name);
            if (it != value.end())
                if (auto err = check_text(*it, true)) return err;
        }
        auto contents = value.find("contents");
        if (contents == value.end()) return std::string("missing field `contents`");
        return check_text(*contents, false);
    }
    if (value.is_array()) {
        // The positions are model, contents, response_mime_type. Too few elements are reported
        // before any type, as the reads below need all three; too many only afterwards, so
        // [1,2,3,4] is told about the integer 1 and not about its length.
        if (value.size() < 3)
            return "invalid length " + std::to_string(value.size()) +
                   ", expected struct InvokeGeminiParams with 3 elements";
        if (auto err = check_text(value[0], true)) return err;
        if (auto err = check_text(value[1], false)) return err;
        if (auto err = check_text(value[2], true)) return err;
        if (value.size() > 3)
            return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
        return std::nullopt;
    }
    return "invalid type: " + describe(value) + ", expected struct InvokeGeminiParams";
}

// Repeats none of the checks: on a value that failed them, the reads of `contents` can throw or
// reach past the end of the array.
InvokeGeminiParams decode_invoke_gemini_params(const Json& value) {
    auto opt = [](const Json& v) -> std::optional<std::string> {
        if (v.is_string()) return v.get<std::string>();
        return std::nullopt;
    };
    InvokeGeminiParams p;
    if (value.is_array()) {
        p.model = opt(value[0]);
        p.contents = value[1].get<std::string>();
        p.response_mime_type = opt(value[2]);
        return p;
    }
    // The null default makes an absent member and an explicit null come out the same, as nullopt.
    p.model = opt(value.value("model", Json()));
    p.contents = value.at("contents").get<std::string>();
    p.response_mime_type = opt(value.value("response_mime_type", Json()));
    return p;
}

// For the contents "Hi" and no MIME type this gives
// {"contents":[{"parts":[{"text":"Hi"}]}],"generationConfig":{}}. generationConfig is sent even
// when empty.
Json direct_request_body(const InvokeGeminiParams& params) {
    Json part = Json::object();
    part["text"] = params.contents;
    Json content = Json::object();
    // Json::array makes a one-element array for certain; plain braces around a single value could
    // be taken as a copy of that value.
    content["parts"] = Json::array({part});
    Json generation = Json::object();
    if (params.response_mime_type) generation["responseMimeType"] = *params.response_mime_type;
    Json body = Json::object();
    body["contents"] = Json::array({content});
    body["generationConfig"] = generation;
    return body;
}

// Unlike the direct body, `contents` is the bare string and the names use underscores. The MIME
// type is left out when unset, while an empty device identifier is still sent.
Json proxy_request_body(const InvokeGeminiParams& params, const std::string& model, const std::string& device_id) {
    Json body = Json::object();
    body["contents"] = params.contents;
    body["model"] = model;
    body["hardware_fingerprint"] = device_id;
    if (params.response_mime_type) body["response_mime_type"] = *params.response_mime_type;
    return body;
}

// Each step checks the type before going on, because find works only on objects and index 0 of an
// empty array is undefined. Only the first candidate and its first part are read; text in further
// parts is not joined on.
std::string direct_answer_text(const Json& reply) {
    if (!reply.is_object()) return "";
    auto candidates = reply.find("candidates");
    if (candidates == reply.end() || !candidates->is_array() || candidates->empty()) return "";
    const Json& first = (*candidates)[0];
    if (!first.is_object()) return "";
    auto content = first.find("content");
    if (content == first.end() || !content->is_object()) return "";
    auto parts = content->find("parts");
    if (parts == content->end() || !parts->is_array() || parts->empty()) return "";
    const Json& part = (*parts)[0];
    if (!part.is_object()) return "";
    auto text = part.find("text");
    if (text == part.end() || !text->is_string()) return "";
    return text->get<std::string>();
}

GatewayResult call_gemini(const InvokeGeminiParams& params, const GatewayConfig& config) {
    try {
        // The default stands in only for an absent name. An empty string is kept and then refused
        // by the check below.
        const std::string model = params.model.value_or(kDefaultModel);
        // Checked before any key is read: a name such as "../../x?y=" would
        // otherwise send the key to another path of the provider.
        if (!is_valid_model_name(model))
            return fail("Invalid model name: expected letters, digits, \".\", \"-\" and \"_\"");
        // Looked up afresh on every call: a key stored or removed a moment
        // ago takes effect on this request.
        std::optional<std::string> key = config.load_key ? config.load_key() : std::nullopt;
        // The presence of a key decides the road, and there is no falling back: a direct request
        // that fails is reported, not repeated through the proxy.
        if (key) return direct_form(params, model, *key, config);
        return proxy_form(params, model, config);
    } catch (const std::exception& e) {
        // Also catches what the config callbacks throw and the JSON library's error when a text to
        // be sent is not valid UTF-8, so these carry the same prefix.
        return fail(std::string("HTTP client error: ") + e.what());
    }
}

}  // namespace kestrium::online
