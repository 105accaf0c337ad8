/*
 * Runs call_gemini against loopback servers and checks both of its routes: straight to the
 * provider when load_key yields a key, through the proxy when it yields none. direct_to and
 * proxy_to build a config for one route and point the other at port 1, so a call on the wrong
 * route would show up as an error. A typical test scripts a reply, calls, then compares the result
 * text and the request the fake recorded; the last one checks the parameter rules with no server
 * at all.
 */
#include "online/gemini_gateway.h"

#include "online/tests/fake_http_server.h"

#include <gtest/gtest.h>

namespace kestrium::online {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeHttpServer;

constexpr const char* kKey = "AIzaTestKey0123456789secret";

// No mime type and an empty one are different inputs: the first leaves the field out of the
// request, the second sends it empty.
InvokeGeminiParams prompt(std::optional<std::string> model = std::nullopt,
                          std::optional<std::string> mime = std::nullopt) {
    return InvokeGeminiParams{std::move(model), "Summarise these calls", std::move(mime)};
}

// Having a key is what selects the direct route. The device identifier is set all the same, though
// the direct request body doesn't carry it.
GatewayConfig direct_to(const std::string& origin) {
    GatewayConfig c;
    c.api_base = origin;
    c.remote_api_base_url = "http://127.0.0.1:1/api";
    c.load_key = [] { return std::optional<std::string>(kKey); };
    c.device_id = [] { return std::string("device-xyz"); };
    return c;
}

GatewayConfig proxy_to(const std::string& api_base) {
    GatewayConfig c;
    c.api_base = "http://127.0.0.1:1";
    c.remote_api_base_url = api_base;
    c.load_key = [] { return std::optional<std::string>(); };
    c.device_id = [] { return std::string("device-xyz"); };
    return c;
}

// Without a model the path names gemini-2.5-flash, and without a mime type generationConfig is
// still sent, as an empty object. Bodies are compared as text, so the order of members counts too.
TEST(GeminiGateway, DirectRequestCarriesKeyInHeaderAndExactBody) {
    FakeHttpServer provider;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"answer"}]}}]})");

    struct Case {
        InvokeGeminiParams params;
        std::string path;
        std::string body;
    } cases[] = {
        {prompt(), "/v1beta/models/gemini-2.5-flash:generateContent",
         R"({"contents":[{"parts":[{"text":"Summarise these calls"}]}],"generationConfig":{}})"},
        {prompt("gemini-pro", "application/json"), "/v1beta/models/gemini-pro:generateContent",
         R"({"contents":[{"parts":[{"text":"Summarise these calls"}]}],"generationConfig":{"responseMimeType":"application/json"}})"},
        {prompt(std::nullopt, ""), "/v1beta/models/gemini-2.5-flash:generateContent",
         R"({"contents":[{"parts":[{"text":"Summarise these calls"}]}],"generationConfig":{"responseMimeType":""}})"},
    };
    for (const auto& c : cases) {
        GatewayResult r = call_gemini(c.params, direct_to(provider.origin()));
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.text, "answer");
        auto req = provider.last();
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.path, c.path);
        // An empty query shows that the key isn't part of the address, only of the header checked
        // next.
        EXPECT_EQ(req.query, "");
        EXPECT_EQ(req.header("x-goog-api-key"), kKey);
        EXPECT_EQ(req.header("User-Agent"), "Kestrium/1.0");
        EXPECT_EQ(req.header("Content-Type"), "application/json");
        EXPECT_EQ(req.body, c.body);
    }
}

// A 200 with JSON but no text string in the first part of the first candidate is an empty answer,
// not an error: an empty list and the number 5 both give "". For error statuses the provider's
// message is used when it is a string, otherwise the whole body, as with the 503. A status without
// a known reason phrase, such as 599, gets a marker in its place.
TEST(GeminiGateway, DirectAnswersAndErrors) {
    FakeHttpServer provider;
    struct Case {
        int status;
        std::string body;
        std::string type;
        bool ok;
        std::string text;
    } cases[] = {
        {200, R"({"candidates":[{"content":{"parts":[{"text":" keep  blanks "}]}}],"usage":1})", "application/json", true, " keep  blanks "},
        {200, R"({"promptFeedback":{}})", "application/json", true, ""},
        {200, R"({"candidates":[]})", "application/json", true, ""},
        {200, R"({"candidates":[{"content":{"parts":[{"text":5}]}}]})", "application/json", true, ""},
        {200, R"({"candidates":[{"content":{"parts":[]}}]})", "application/json", true, ""},
        {200, "<html>not json</html>", "text/html", false, "Invalid Gemini API response"},
        {404, R"({"error":{"code":404,"message":"models/x is not found"}})", "application/json", false,
         "Gemini API error (404 Not Found): models/x is not found"},
        {500, "<html><body>Oops</body></html>", "text/html", false,
         "Gemini API error (500 Internal Server Error): <html><body>Oops</body></html>"},
        {429, "", "", false, "Gemini API error (429 Too Many Requests): "},
        {503, R"({"error":{"message":7}})", "application/json", false,
         R"(Gemini API error (503 Service Unavailable): {"error":{"message":7}})"},
        {599, R"({"error":{"message":"odd"}})", "application/json", false, "Gemini API error (599 <unknown status code>): odd"},
    };
    for (const auto& c : cases) {
        provider.reply(c.status, c.body, c.type);
        GatewayResult r = call_gemini(prompt(), direct_to(provider.origin()));
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(GeminiGateway, KeyNeverAppearsInErrorTexts) {
    // A provider that echoes the key back in its message.
    FakeHttpServer provider;
    // The key sits at the end of the echoed message, so the checks below want the key gone and the
    // text before it kept.
    provider.reply(400, std::string(R"({"error":{"message":"API key not valid: )") + kKey + "\"}}");
    GatewayResult echoed = call_gemini(prompt(), direct_to(provider.origin()));
    EXPECT_FALSE(echoed.ok);
    EXPECT_EQ(echoed.text.find(kKey), std::string::npos) << echoed.text;
    EXPECT_NE(echoed.text.find("Gemini API error (400 Bad Request): API key not valid: "), std::string::npos);

    // A failed connection gets its text without any provider reply; neither the key nor a "key="
    // query part may show in it.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::closed_port());
    GatewayResult unreachable = call_gemini(prompt(), direct_to(dead));
    EXPECT_FALSE(unreachable.ok);
    EXPECT_EQ(unreachable.text.rfind("Network error: ", 0), 0u) << unreachable.text;
    EXPECT_EQ(unreachable.text.find(kKey), std::string::npos) << unreachable.text;
    EXPECT_EQ(unreachable.text.find("key="), std::string::npos) << unreachable.text;
}

TEST(GeminiGateway, TruncatedBodyCountsAsEmpty) {
    // Announces 200 bytes but sends 15 and closes. On both routes the cut body must end as an
    // unreadable answer and not as a network error.
    testing::RawReplyServer truncated(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"candidates\":[");
    GatewayResult direct = call_gemini(prompt(), direct_to(truncated.origin()));
    EXPECT_FALSE(direct.ok);
    EXPECT_EQ(direct.text, "Invalid Gemini API response");
    GatewayResult proxied = call_gemini(prompt(), proxy_to(truncated.origin() + "/api"));
    EXPECT_EQ(proxied.text, "Invalid proxy response");
}

// The proxy takes the prompt as plain text beside the device identifier; response_mime_type comes
// last and only when one was given.
TEST(GeminiGateway, ProxyRequestBodyAndUserAgent) {
    FakeHttpServer proxy;
    proxy.reply(200, R"({"text":"from proxy"})");
    struct Case {
        InvokeGeminiParams params;
        std::string body;
    } cases[] = {
        {prompt(), R"({"contents":"Summarise these calls","model":"gemini-2.5-flash","hardware_fingerprint":"device-xyz"})"},
        {prompt("m2", "application/json"),
         R"({"contents":"Summarise these calls","model":"m2","hardware_fingerprint":"device-xyz","response_mime_type":"application/json"})"},
        {prompt(std::nullopt, ""),
         R"({"contents":"Summarise these calls","model":"gemini-2.5-flash","hardware_fingerprint":"device-xyz","response_mime_type":""})"},
    };
    for (const auto& c : cases) {
        // The trailing slash must not double: "/api/" still has to give "/api/gemini-proxy.php".
        GatewayResult r = call_gemini(c.params, proxy_to(proxy.origin() + "/api/"));
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.text, "from proxy");
        auto req = proxy.last();
        EXPECT_EQ(req.path, "/api/gemini-proxy.php");
        EXPECT_EQ(req.body, c.body);
        EXPECT_EQ(req.header("User-Agent"), kBrowserUserAgent);
        // Pins the length, so an accidental edit of the browser string is noticed even though the
        // header check uses the same constant.
        EXPECT_EQ(std::string(kBrowserUserAgent).size(), 111u);
        EXPECT_EQ(req.header("x-goog-api-key"), "");
    }
}

// A null or missing text is an empty success, and 201 counts like 200. The proxy's error is passed
// on without a prefix, unlike the provider's: a string as it stands, an object as the whole body,
// so {"error":{"nested":true}} comes back complete.
TEST(GeminiGateway, ProxyAnswersAndErrors) {
    FakeHttpServer proxy;
    struct Case {
        int status;
        std::string body;
        std::string type;
        bool ok;
        std::string text;
    } cases[] = {
        {200, R"({"text":null})", "application/json", true, ""},
        {201, R"({"other":1})", "application/json", true, ""},
        {200, "plain words", "text/plain", false, "Invalid proxy response"},
        {403, R"({"error":"Device is blocked"})", "application/json", false, "Device is blocked"},
        {502, "Bad gateway from nginx", "text/plain", false, "Bad gateway from nginx"},
        {500, R"({"error":{"nested":true}})", "application/json", false, R"({"error":{"nested":true}})"},
    };
    for (const auto& c : cases) {
        proxy.reply(c.status, c.body, c.type);
        GatewayResult r = call_gemini(prompt(), proxy_to(proxy.origin() + "/api"));
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(GeminiGateway, ProxyNetworkErrorsNameTheUrl) {
    const std::string base = "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api";
    GatewayResult r = call_gemini(prompt(), proxy_to(base));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text.rfind("Network error: ", 0), 0u) << r.text;
    const std::string tail = " (URL: " + base + "/gemini-proxy.php)";
    // Has to stop the test when it fails: the subtraction below would wrap around on a shorter
    // text.
    ASSERT_GE(r.text.size(), tail.size());
    EXPECT_EQ(r.text.substr(r.text.size() - tail.size()), tail);

    FakeHttpServer slow;
    slow.delay(700);
    GatewayConfig config = proxy_to(slow.origin() + "/api");
    // Below the server's 700 ms delay, so the call gives up while the reply is still pending.
    config.proxy_timeout_ms = 200;
    GatewayResult timed_out = call_gemini(prompt(), config);
    EXPECT_FALSE(timed_out.ok);
    EXPECT_EQ(timed_out.text.rfind("Network error: ", 0), 0u) << timed_out.text;
    EXPECT_NE(timed_out.text.find("(URL: " + slow.origin() + "/api/gemini-proxy.php)"), std::string::npos);
}

// One config serves both calls and only have_key changes in between, so a gateway that remembered
// the first key would fail the second check.
TEST(GeminiGateway, KeyIsLookedUpOnEveryCall) {
    FakeHttpServer provider, proxy;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"direct"}]}}]})");
    proxy.reply(200, R"({"text":"proxied"})");
    bool have_key = true;
    GatewayConfig config = direct_to(provider.origin());
    config.remote_api_base_url = proxy.origin() + "/api";
    config.load_key = [&] { return have_key ? std::optional<std::string>(kKey) : std::nullopt; };
    EXPECT_EQ(call_gemini(prompt(), config).text, "direct");
    have_key = false;
    EXPECT_EQ(call_gemini(prompt(), config).text, "proxied");
    // One request each: the first call didn't also go to the proxy, nor the second to the
    // provider.
    EXPECT_EQ(provider.count(), 1);
    EXPECT_EQ(proxy.count(), 1);
}

TEST(GeminiGateway, ModelNameOutsideTheProviderFormReachesNoOne) {
    FakeHttpServer provider, proxy;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"direct"}]}}]})");
    proxy.reply(200, R"({"text":"proxied"})");
    GatewayConfig direct = direct_to(provider.origin());
    GatewayConfig proxied = proxy_to(proxy.origin() + "/api");
    // Covers path climbs, query and fragment marks, percent escapes, a leading dot or dash, a
    // blank, a line break and a non-ASCII letter. The empty name is refused too, whereas no name
    // at all picks the default model.
    for (const char* bad : {"../../../../steal?x=", "gemini/../x", "a?key=1", "m#f", "m%2F", "..", ".hidden", "-x", "",
                            "gemini 2", "gemini\n", "\xc3\xa9"}) {
        for (const GatewayConfig* config : {&direct, &proxied}) {
            GatewayResult r = call_gemini(prompt(bad), *config);
            EXPECT_FALSE(r.ok) << bad;
            EXPECT_EQ(r.text.rfind("Invalid model name", 0), 0u) << r.text;
        }
    }
    // Zero on both sides shows that the name is checked before anything is sent.
    EXPECT_EQ(provider.count(), 0);
    EXPECT_EQ(proxy.count(), 0);
    // The limit is 100 characters: 100 pass, 101 don't.
    EXPECT_FALSE(is_valid_model_name(std::string(101, 'a')));
    EXPECT_TRUE(is_valid_model_name(std::string(100, 'a')));
    for (const char* good : {"gemini-2.5-flash", "gemini-1.5-pro-002", "gemini_exp.1", "Gemini2"})
        EXPECT_TRUE(is_valid_model_name(good)) << good;
    // The same server does answer a valid name, so the zero count above wasn't due to a dead
    // server.
    EXPECT_EQ(call_gemini(prompt("gemini-1.5-pro-002"), direct).text, "direct");
}

// Parameters come as an object or as an array of exactly three in the order model, contents,
// response_mime_type. An extra object member is ignored. Null in an optional place means absent,
// but contents must be a string, so [null,null,null] fails on its second element.
TEST(GeminiGateway, ParamsCheckAndDecode) {
    struct Case {
        const char* json;
        std::optional<std::string> error;
    } cases[] = {
        {R"({"contents":"p"})", std::nullopt},
        {R"({"model":null,"contents":"p","response_mime_type":null,"extra":1})", std::nullopt},
        {R"(["m","p",null])", std::nullopt},
        {R"({"model":"m"})", "missing field `contents`"},
        {R"({"contents":5})", "invalid type: integer `5`, expected a string"},
        {R"({"contents":"p","model":true})", "invalid type: boolean `true`, expected a string"},
        {R"(["m","p"])", "invalid length 2, expected struct InvokeGeminiParams with 3 elements"},
        {R"(["m","p",null,1])", "invalid length 4, expected fewer elements in array"},
        {R"([null,null,null])", "invalid type: null, expected a string"},
        {R"("just text")", R"(invalid type: string "just text", expected struct InvokeGeminiParams)"},
        {"null", "invalid type: null, expected struct InvokeGeminiParams"},
    };
    for (const auto& c : cases) EXPECT_EQ(check_invoke_gemini_params(Json::parse(c.json)), c.error) << c.json;

    InvokeGeminiParams from_array = decode_invoke_gemini_params(Json::parse(R"([null,"p","application/json"])"));
    EXPECT_FALSE(from_array.model);
    EXPECT_EQ(from_array.contents, "p");
    EXPECT_EQ(from_array.response_mime_type, "application/json");
    InvokeGeminiParams from_object = decode_invoke_gemini_params(Json::parse(R"({"model":"m","contents":"q"})"));
    EXPECT_EQ(from_object.model, "m");
    EXPECT_FALSE(from_object.response_mime_type);
}

}  // namespace
}  // namespace kestrium::online
