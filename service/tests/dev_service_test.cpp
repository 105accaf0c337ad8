/*
 * Drives a DevService over real loopback HTTP and checks its replies, from update checks and
 * stored rows to rate limits, quotas and time-outs. Tests start a service with their own
 * ServiceConfig inside a temporary folder and talk to it on one of three levels. The fixture's
 * helpers register devices on demand and add their secrets, httplib's client shows reply headers,
 * and plain sockets send partial, slow or differently addressed requests. Where the AI proxy is to
 * succeed, a local fake provider stands in for the upstream and records what reaches it. Restart
 * tests depend on order: the old service must be gone before its database is removed or opened
 * again.
 */
#include "service/dev_service.h"

#include "online/tests/fake_http_server.h"
#include "online/gemini_gateway.h"
#include "online/http_client.h"
#include "online/key_store.h"
#include "online/service_device.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <map>
#include <random>

namespace kestrium::service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using online::HttpRequest;
using online::HttpResponse;

// Requests pass through layers: send turns a Json body into text, send_text works out the device
// and adds its credentials, and raw_send puts the request on the wire unchanged. A test enters at
// the lowest layer it needs, so a check on missing or foreign credentials uses raw_send or brings
// its own secret header.
class DevServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix gives each test a folder of its own, so databases and feed files of
        // tests running at the same time do not collide.
        dir_ = fs::temp_directory_path() / ("kestrium-service-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The service goes first because its database and the files it reads may lie in dir_, and
        // removing them under a running service would pull open files away from it.
        service_.reset();
        fs::remove_all(dir_);
    }
    // ASSERT_TRUE returns from this helper alone, so a failed start marks the test as failed but
    // the calling test goes on to its next line. The error text is what explains the failures that
    // then follow.
    void start(ServiceConfig config = {}) {
        service_ = std::make_unique<DevService>(std::move(config));
        std::string error;
        ASSERT_TRUE(service_->start(error)) << error;
    }
    // Writing a name again replaces its content, which is how tests change a feed under a running
    // service. The temporary stream is destroyed at the end of its statement, so the text is
    // flushed and closed before the path is handed back.
    fs::path file(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        std::ofstream(p) << content;
        return p;
    }
    // A new registration for `device`: its secret.
    std::string register_device(const std::string& device) {
        // Goes through raw_send, since send would find the device_id in the body and try to
        // register that device first, calling back into this method without end.
        HttpResponse r = raw_send("POST", "/api/register-device.php", Json{{"device_id", device}}.dump(),
                                  {{"Content-Type", "application/json"}});
        EXPECT_EQ(r.status, 200) << r.body;
        // A refusal whose body is a JSON object without a secret yields an empty string, so later
        // requests fail as unregistered while the status check above has already recorded the
        // cause.
        return Json::parse(r.body, nullptr, false).value("device_secret", std::string());
    }
    // The headers of `device`'s first registration in this test.
    std::vector<std::pair<std::string, std::string>> as(const std::string& device) {
        // The secret is cached in secrets_, so a device name stands for one registration
        // throughout a test, even across a restart that keeps the database. The order of the pair
        // matters: the quota test takes the secret from element 1.
        auto it = secrets_.find(device);
        if (it == secrets_.end()) it = secrets_.emplace(device, register_device(device)).first;
        return {{"X-Device-Id", device}, {"X-Device-Secret", it->second}};
    }
    // Requests written in the old form (the device named in the query or
    // body) are sent as that device, registered on first use; headers the
    // test gives itself win.
    HttpResponse send(const std::string& method, const std::string& path, const Json& body = nullptr,
                      std::vector<std::pair<std::string, std::string>> headers = {}) {
        // A null body is sent as empty text with no Content-Type, which differs from an empty
        // object: Json::object() goes out as "{}" with the JSON type.
        std::string text;
        if (!body.is_null()) {
            text = body.dump();
            headers.emplace_back("Content-Type", "application/json");
        }
        return send_text(method, path, text, std::move(headers));
    }
    HttpResponse send_text(const std::string& method, std::string path, std::string body,
                           std::vector<std::pair<std::string, std::string>> headers) {
        // Stays empty when neither the query nor the body names a device; the request is then sent
        // without credentials, which is what the 401 cases rely on.
        std::string device;
        if (auto q = path.find("?device_id="); q != std::string::npos) {
            // The marker "?device_id=" is 11 characters long, and everything after it is taken as
            // the name, so it has to be the first and last query parameter. For
            // "/api/watchlist.php?device_id=B" the device is "B" and the path sent is
            // "/api/watchlist.php"; the service sees the identity in the headers alone.
            device = path.substr(q + 11);
            path.erase(q);
        } else if (Json parsed = Json::parse(body, nullptr, false); parsed.is_object()) {
            // Indexing a missing key of a non-const object inserts a null, which is harmless here
            // because parsed is a private copy and the original body text is what gets sent. The
            // body keeps its device_id, so the service receives the name in both places.
            if (parsed["device_id"].is_string()) device = parsed["device_id"];
            else if (parsed["hardware_fingerprint"].is_string()) device = parsed["hardware_fingerprint"];
        }
        // A secret given by the test switches the automatic credentials off completely, otherwise
        // the request would carry two X-Device-Secret headers. The name is compared
        // case-sensitively, so tests must spell it exactly this way.
        bool own = std::any_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "X-Device-Secret"; });
        if (!device.empty() && !own)
            for (auto& h : as(device)) headers.push_back(h);
        return raw_send(method, path, std::move(body), std::move(headers));
    }
    // Adds nothing of its own, neither credentials nor a Content-Type, so a test using it controls
    // the whole header list.
    HttpResponse raw_send(const std::string& method, const std::string& path, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers) {
        HttpRequest req;
        req.method = method;
        req.url = service_->origin() + path;
        req.body = std::move(body);
        req.headers = std::move(headers);
        return online::http_send(req);
    }
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, so the
    // failure shows up at the check that looks into it and not as a parse error here.
    Json json(const HttpResponse& r) { return Json::parse(r.body, nullptr, false); }

    fs::path dir_;
    // Held by pointer so that a test can stop the service with reset() and start another on the
    // same database in the middle of its run.
    std::unique_ptr<DevService> service_;
    // Holds the registration made by as() for a device name. Secrets from a direct register_device
    // call are not entered, which lets one test hold two registrations under the same identifier.
    std::map<std::string, std::string> secrets_;
};

TEST(Versions, Comparison) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {{"1.0.3", "1.0.2", 1}, {"1.0.2", "1.0.2", 0}, {"1.0.10", "1.0.9", 1}, {"v1.1", "1.0.9", 1},
                 {"1.0", "1.0.0", 0},   {"0.9.9", "1.0.0", -1}, {"1.0.2-beta", "1.0.2", 0}};
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST_F(DevServiceTest, CheckUpdateFromTheReleaseFeed) {
    ServiceConfig config;
    // The feed carries a field named "extra" that the expected reply lacks. Since the body is
    // compared as text, the check covers the order of the fields as well as the dropping of
    // unknown ones.
    config.release_feed = file("feed.json", R"({"version":"1.0.3","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",)"
                                            R"("url":"http://127.0.0.1/files/k.zip","signature":"sig","extra":1})");
    start(config);
    HttpResponse newer = send("GET", "/api/check-update.php?version=1.0.2&target=windows&arch=x86_64");
    ASSERT_TRUE(newer.delivered()) << newer.cause;
    EXPECT_EQ(newer.status, 200);
    EXPECT_EQ(newer.body, R"({"version":"1.0.3","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",)"
                          R"("url":"http://127.0.0.1/files/k.zip","signature":"sig"})");
    // Both an equal and a higher installed version count as up to date. The reply is then 204 with
    // an empty body, not a JSON object saying so.
    for (const char* asked : {"1.0.3", "2.0.0"}) {
        HttpResponse current = send("GET", std::string("/api/check-update.php?version=") + asked + "&target=windows&arch=x86_64");
        EXPECT_EQ(current.status, 204);
        EXPECT_EQ(current.body, "");
    }
    HttpResponse missing = send("GET", "/api/check-update.php");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(json(missing)["error"], "Missing version");

    // A feed broken while the service runs is reported, not taken as "no update".
    file("feed.json", "{broken");
    // The same service instance answers from the changed file, so the feed has to be read again
    // after start. A feed kept in memory from the first request would give 1.0.3 here and hide the
    // breakage.
    HttpResponse broken = send("GET", "/api/check-update.php?version=1.0.2");
    EXPECT_EQ(broken.status, 500);
    EXPECT_TRUE(json(broken)["error"].is_string());
}

// If two listeners could share a port, the kernel might spread new connections over both, and a
// second start would silently take part of the first one's traffic. A single request could miss
// that, hence the loop of twenty.
TEST_F(DevServiceTest, ASecondServiceOnThePortIsRefusedAndTheFirstKeepsEveryRequest) {
    start();
    ServiceConfig second_config;
    second_config.port = service_->port();
    // A distinct announcement marks the second service: a reply from it would be a list with one
    // entry, whereas the first has no file and gives an empty list.
    second_config.announcements = file("second.json", R"([{"id":"second"}])");
    DevService second(second_config);
    std::string error;
    EXPECT_FALSE(second.start(error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(service_->port())), std::string::npos) << error;
    // Every request reaches the first service (it has no announcements).
    for (int i = 0; i < 20; ++i) {
        HttpResponse r = raw_send("GET", "/api/announcements.php", "", {});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(json(r), Json::array());
    }
}

TEST_F(DevServiceTest, AnnouncementsFromTheFile) {
    start();
    HttpResponse none = send("GET", "/api/announcements.php");
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.body, "[]");
    // Stops the first service before the next start, because start() builds the new DevService
    // before the pointer lets go of the old one.
    service_.reset();

    ServiceConfig config;
    config.announcements = file("ann.json", R"([{"id":1,"type":"info","title":"Hi","message":"Welcome"}])");
    start(config);
    HttpResponse listed = send("GET", "/api/announcements.php");
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(json(listed), Json::parse(R"([{"id":1,"type":"info","title":"Hi","message":"Welcome"}])"));
    // Valid JSON of the wrong shape is an error too. An object in place of the list gives 500
    // rather than being passed on to clients that expect an array.
    file("ann.json", R"({"not":"a list"})");
    HttpResponse bad = send("GET", "/api/announcements.php");
    EXPECT_EQ(bad.status, 500);
    EXPECT_TRUE(json(bad)["error"].is_string());
}

TEST_F(DevServiceTest, ProxyWithoutProviderKeyRefuses) {
    start();
    // The fingerprint makes send register "dev1" first, so the refusal comes from the absent
    // provider key and not from a missing registration. The message is what tells the two apart,
    // as the status check accepts any error.
    HttpResponse r = send("POST", "/api/gemini-proxy.php",
                          Json{{"contents", "hi"}, {"model", "gemini-2.5-flash"}, {"hardware_fingerprint", "dev1"}});
    EXPECT_GE(r.status, 400);
    EXPECT_NE(json(r)["error"].get<std::string>().find("no provider API key"), std::string::npos);
}

TEST_F(DevServiceTest, ProxyForwardsToTheProviderWithItsOwnKey) {
    testing::FakeHttpServer provider;
    ServiceConfig config;
    config.provider_base = provider.origin();
    config.provider_key = "AIzaServerSideKey123";
    start(config);

    // The model's text is itself JSON held in a string. The service must hand it on as a string
    // under "text", with its quotes still escaped, and not unfold it into an object.
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"{\"ok\":true}"}]}}]})");
    HttpResponse r = send("POST", "/api/gemini-proxy.php",
                          Json{{"contents", "hi"}, {"model", "gemini-2.5-flash"}, {"hardware_fingerprint", "dev1"},
                               {"response_mime_type", "application/json"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"text":"{\"ok\":true}"})");
    auto upstream = provider.last();
    EXPECT_EQ(upstream.path, "/v1beta/models/gemini-2.5-flash:generateContent");
    // The key travels in a header and the query stays empty, so it does not end up in the
    // request's URL.
    EXPECT_EQ(upstream.query, "");
    EXPECT_EQ(upstream.header("x-goog-api-key"), "AIzaServerSideKey123");
    // Comparing the whole body shows what is left behind as well as what is sent: the model moves
    // into the path, response_mime_type becomes responseMimeType under generationConfig, and the
    // hardware fingerprint does not go upstream.
    EXPECT_EQ(upstream.body,
              R"({"contents":[{"parts":[{"text":"hi"}]}],"generationConfig":{"responseMimeType":"application/json"}})");

    // The upstream status is kept, and the provider's nested error.message is flattened into a
    // single "error" text with the status in front.
    provider.reply(503, R"({"error":{"message":"The model is overloaded"}})");
    HttpResponse busy = send("POST", "/api/gemini-proxy.php",
                             Json{{"contents", "hi"}, {"model", "gemini-2.5-flash"}, {"hardware_fingerprint", "d"}});
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(json(busy)["error"], "Gemini API error (503 Service Unavailable): The model is overloaded");

    struct Bad {
        Json body;
        const char* error;
    } bad[] = {
        {Json{{"model", "m"}, {"hardware_fingerprint", "d"}}, "Missing contents"},
        {Json{{"contents", "hi"}, {"model", "../../evil?x="}, {"hardware_fingerprint", "d"}}, "Invalid model name"},
    };
    // The count is taken before the bad requests and compared after them, so the test shows that
    // they are turned down locally. The model name becomes part of the upstream path, which is why
    // one containing slashes or a query must not get that far.
    int before = provider.count();
    for (const auto& b : bad) {
        HttpResponse res = send("POST", "/api/gemini-proxy.php", b.body);
        EXPECT_EQ(res.status, 400);
        EXPECT_EQ(json(res)["error"], b.error);
    }
    EXPECT_EQ(provider.count(), before);
}

TEST_F(DevServiceTest, HostProxyFormEndToEnd) {
    testing::FakeHttpServer provider;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"through the service"}]}}]})");
    ServiceConfig config;
    config.provider_base = provider.origin();
    config.provider_key = "AIzaServerSideKey123";
    start(config);
    online::GatewayConfig gateway;
    gateway.remote_api_base_url = service_->api_base();
    // With no key of its own the gateway has to go through the service, which is the route under
    // test.
    gateway.load_key = [] { return std::optional<std::string>(); };
    gateway.device_id = [] { return std::string("machine-1"); };
    // No credentials source is set yet, so this call fails although the service is up and has a
    // provider key. A failed GatewayResult carries its message in the same text field as an
    // answer, so ok must be looked at first.
    online::GatewayResult unregistered = online::call_gemini({std::nullopt, "prompt", std::nullopt}, gateway);
    EXPECT_FALSE(unregistered.ok);
    EXPECT_TRUE(unregistered.text.starts_with("Device not registered")) << unregistered.text;

    online::KeyStore store(dir_);
    const std::string base = service_->api_base();
    // The lambda holds references to base and store, so both must stay alive for as long as
    // gateway is used. The renew flag is passed straight on; it asks for a new registration in
    // place of the kept secret.
    gateway.service_credentials = [&](bool renew) { return online::service_credentials(base, "machine-1", store, renew); };
    online::GatewayResult r = online::call_gemini({std::nullopt, "prompt", std::nullopt}, gateway);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, "through the service");
    // The secret is kept (here in the file form, encrypted) and used again.
    EXPECT_TRUE(fs::exists(dir_ / ".service-secret"));
    EXPECT_EQ(online::call_gemini({std::nullopt, "again", std::nullopt}, gateway).text, "through the service");
}

TEST_F(DevServiceTest, HostClientRegistersOnceKeepsTheSecretAndRenewsWhenForgotten) {
    ServiceConfig config;
    config.database = dir_ / "service.sqlite";
    start(config);
    const std::string base = service_->api_base();
    online::KeyStore store(dir_ / "host");
    fs::create_directories(dir_ / "host");
    int registrations = 0;
    online::CredentialsSource source = [&](bool renew) {
        auto before = store.read(online::kServiceSecretSlot);
        auto c = online::service_credentials(base, "machine-1", store, renew);
        // Registrations are counted by their effect: the stored slot is read before and after the
        // call, and a change means a new secret was written. A call that returns the kept secret
        // leaves the slot alone and is not counted.
        if (store.read(online::kServiceSecretSlot) != before) ++registrations;
        return c;
    };
    const Json file = {{"id", "f1"}, {"data", {{"title", "Case"}}}, {"isShared", false}, {"device_id", "machine-1"}};
    // Folds both results into one Json, so a failed request shows its error text in the test
    // output. A success is an object with the HTTP "status" and the parsed "body".
    auto answer = [](const Outcome& o) { return o.ok() ? o.value() : Json(o.error()); };
    Outcome created = online::service_request_to(base, source, "investigation-files.php", "POST", file);
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(answer(created)["status"], 200);
    Outcome listed = online::service_request_to(base, source, "investigation-files.php", "GET", nullptr);
    EXPECT_EQ(answer(listed)["body"][0]["title"], "Case");
    // Two requests with a single registration show that the second one reused the secret kept by
    // the first.
    EXPECT_EQ(registrations, 1);

    // The service forgot every registration (its database replaced): one new registration, then on.
    service_.reset();
    fs::remove(config.database);
    start(config);
    // Asked again after the restart because nothing in the config fixes the port. The first source
    // still holds the old base, so it needs a second one with the same counter.
    const std::string base2 = service_->api_base();
    online::CredentialsSource source2 = [&](bool renew) {
        auto before = store.read(online::kServiceSecretSlot);
        auto c = online::service_credentials(base2, "machine-1", store, renew);
        if (store.read(online::kServiceSecretSlot) != before) ++registrations;
        return c;
    };
    // The store still holds the secret from the old database, which the new service does not know.
    // The request succeeds only if the client notices the refusal, renews and tries again; the
    // counter going from 1 to 2 shows it did so once.
    Outcome again = online::service_request_to(base2, source2, "watchlist.php", "GET", nullptr);
    EXPECT_EQ(answer(again)["status"], 200);
    EXPECT_EQ(answer(again)["body"], Json::array());
    EXPECT_EQ(registrations, 2);

    // These two are turned down as failed Outcomes, not as HTTP replies: an endpoint that climbs
    // out of its folder with "..", and a method outside those used for rows.
    for (auto [endpoint, method] : {std::pair{"../announcements.php", "GET"}, std::pair{"watchlist.php", "PATCH"}}) {
        Outcome refused = online::service_request_to(base2, source2, endpoint, method, Json::object());
        EXPECT_FALSE(refused.ok()) << endpoint;
    }
}

TEST_F(DevServiceTest, WatchlistRowsBelongToTheirDevice) {
    ServiceConfig config;
    config.database = dir_ / "service.sqlite";
    start(config);
    // Some fields change on the way back: createdAt is returned as created_at, and isOwner, which
    // is not sent, is worked out for the device that asks.
    Json suspect = {{"id", "s1"}, {"name", "Rahim"}, {"msisdns", {"01711000000"}}, {"imeis", Json::array()},
                    {"notes", ""}, {"createdAt", "2026-12-01T10:00:00.000Z"}, {"isShared", false}, {"device_id", "A"}};
    ASSERT_EQ(send("POST", "/api/watchlist.php", suspect).status, 200);

    EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=B")), Json::array());
    Json own = json(send("GET", "/api/watchlist.php?device_id=A"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]["name"], "Rahim");
    EXPECT_EQ(own[0]["msisdns"], Json::array({"01711000000"}));
    EXPECT_EQ(own[0]["created_at"], "2026-12-01T10:00:00.000Z");
    EXPECT_EQ(own[0]["isOwner"], true);
    EXPECT_EQ(own[0]["isShared"], false);

    // Another device may neither change, take over nor delete the row.
    // A private entry of another device answers as a missing one does, so
    // the answer tells no one which identifiers others use.
    struct Foreign {
        const char* method;
        Json body;
        int status;
    } foreign[] = {
        {"PUT", {{"id", "s1"}, {"name", "Hijacked"}, {"device_id", "B"}}, 404},
        {"POST", {{"id", "s1"}, {"name", "Hijacked"}, {"device_id", "B"}}, 403},
        {"DELETE", {{"id", "s1"}, {"device_id", "B"}}, 404},
    };
    for (const auto& f : foreign) {
        HttpResponse r = send(f.method, "/api/watchlist.php", f.body);
        EXPECT_EQ(r.status, f.status) << f.method;
        EXPECT_TRUE(json(r)["error"].is_string());
    }
    // Compares status and body for a row that exists but belongs to A with those for an identifier
    // nobody has. Even a difference in wording would show B that "s1" is taken.
    for (const char* method : {"PUT", "DELETE"}) {
        HttpResponse mine = send(method, "/api/watchlist.php", Json{{"id", "s1"}, {"name", "X"}, {"device_id", "B"}});
        HttpResponse none = send(method, "/api/watchlist.php", Json{{"id", "no-such"}, {"name", "X"}, {"device_id", "B"}});
        EXPECT_EQ(mine.status, none.status) << method;
        EXPECT_EQ(mine.body, none.body) << method;
    }

    // Sharing makes it readable, still not writable, by others.
    ASSERT_EQ(send("PUT", "/api/watchlist.php", Json{{"id", "s1"}, {"isShared", true}, {"device_id", "A"}}).status, 200);
    Json shared = json(send("GET", "/api/watchlist.php?device_id=B"));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["name"], "Rahim");  // the partial update kept the name
    EXPECT_EQ(shared[0]["isOwner"], false);
    EXPECT_EQ(shared[0]["isShared"], true);
    // The same request was answered 404 while the row was private. Once it is shared B can see it,
    // so there is nothing left to hide and the reply becomes 403.
    EXPECT_EQ(send("DELETE", "/api/watchlist.php", Json{{"id", "s1"}, {"device_id", "B"}}).status, 403);

    // The second entry pairs a usable row with no device and expects 401. The third is a
    // registered device sending no name and a string where a list belongs, which gives 400, as
    // does a delete without an id.
    struct Invalid {
        const char* method;
        std::string target;
        Json body;
        int status;
    } invalid[] = {
        {"GET", "/api/watchlist.php", nullptr, 401},  // no device named: not registered
        {"POST", "/api/watchlist.php", Json{{"id", "s2"}, {"name", "X"}}, 401},
        {"POST", "/api/watchlist.php", Json{{"id", "s2"}, {"msisdns", "017"}, {"device_id", "A"}}, 400},
        {"PUT", "/api/watchlist.php", Json{{"id", "nope"}, {"device_id", "A"}}, 404},
        {"DELETE", "/api/watchlist.php", Json{{"device_id", "A"}}, 400},
    };
    for (const auto& c : invalid) {
        HttpResponse r = send(c.method, c.target, c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.body;
        EXPECT_TRUE(json(r)["error"].is_string());
    }

    ASSERT_EQ(send("DELETE", "/api/watchlist.php", Json{{"id", "s1"}, {"device_id", "A"}}).status, 200);
    EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=A")), Json::array());

    // Rows survive a restart of the service.
    ASSERT_EQ(send("POST", "/api/watchlist.php", suspect).status, 200);
    // The database must be released by the old service before the new one opens it. The secret
    // cached for A still works afterwards, which shows that registrations are kept in the database
    // along with the rows.
    service_.reset();
    start(config);
    EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=A")).size(), 1u);
}

TEST_F(DevServiceTest, InvestigationFilesBelongToTheirDevice) {
    start();
    // The content itself claims isOwner true, and the update below keeps that claim. When B reads
    // the shared file it still gets false, so the reply's flag is computed for the reader and
    // replaces whatever the stored data says.
    Json file = {{"id", "f1"}, {"name", "Case 12"}, {"suspects", Json::array()}, {"isOwner", true}};
    ASSERT_EQ(send("POST", "/api/investigation-files.php",
                   Json{{"id", "f1"}, {"data", file}, {"isShared", false}, {"device_id", "A"}})
                  .status,
              200);
    Json own = json(send("GET", "/api/investigation-files.php?device_id=A"));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]["name"], "Case 12");
    EXPECT_EQ(own[0]["isOwner"], true);
    EXPECT_EQ(own[0]["isShared"], false);
    EXPECT_EQ(json(send("GET", "/api/investigation-files.php?device_id=B")), Json::array());

    Json changed = file;
    changed["name"] = "Hijacked";
    // Private: answered as if there were no such file.
    EXPECT_EQ(send("PUT", "/api/investigation-files.php", Json{{"id", "f1"}, {"data", changed}, {"device_id", "B"}}).status, 404);
    EXPECT_EQ(send("DELETE", "/api/investigation-files.php", Json{{"id", "f1"}, {"device_id", "B"}}).status, 404);

    // isShared left out of an update keeps the stored flag.
    changed["name"] = "Case 12 (renamed)";
    // An update may carry the flag without any data. The content stays as it was, just as the next
    // request changes the content and leaves the flag.
    ASSERT_EQ(send("PUT", "/api/investigation-files.php", Json{{"id", "f1"}, {"isShared", true}, {"device_id", "A"}}).status, 200);
    ASSERT_EQ(send("PUT", "/api/investigation-files.php", Json{{"id", "f1"}, {"data", changed}, {"device_id", "A"}}).status, 200);
    Json seen = json(send("GET", "/api/investigation-files.php?device_id=B"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["name"], "Case 12 (renamed)");
    EXPECT_EQ(seen[0]["isShared"], true);
    EXPECT_EQ(seen[0]["isOwner"], false);

    EXPECT_EQ(send("POST", "/api/investigation-files.php", Json{{"id", "f2"}, {"device_id", "A"}}).status, 400);
    // Credentials and content type are given by hand because send adds no type to a null body.
    // With both in place the request passes those checks, and the empty text is then refused as
    // invalid JSON with 400.
    auto a = as("A");
    a.emplace_back("Content-Type", "application/json");
    HttpResponse not_json = send("POST", "/api/investigation-files.php", nullptr, a);
    EXPECT_EQ(not_json.status, 400);
    ASSERT_EQ(send("DELETE", "/api/investigation-files.php", Json{{"id", "f1"}, {"device_id", "A"}}).status, 200);
    EXPECT_EQ(json(send("GET", "/api/investigation-files.php?device_id=A")), Json::array());
}

TEST_F(DevServiceTest, BrowserOriginsMustBeAllowed) {
    ServiceConfig config;
    config.allowed_origins = {"http://localhost:5173"};
    start(config);
    // http_send gives no access to reply headers; the library's client does.
    httplib::Client client("127.0.0.1", service_->port());
    auto allowed = client.Get("/api/announcements.php", {{"Origin", "http://localhost:5173"}});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173");
    // A refused origin gets no Access-Control-Allow-Origin at all. The allowed one is echoed by
    // name above, not answered with a wildcard.
    auto other = client.Get("/api/announcements.php", {{"Origin", "https://evil.example"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 403);
    EXPECT_EQ(other->get_header_value("Access-Control-Allow-Origin"), "");
    // Browsers send a preflight without the page's own headers, so it carries no device secret. It
    // must therefore be answered before registration is checked, or no page could reach the PUT
    // route.
    auto preflight = client.Options("/api/watchlist.php", {{"Origin", "http://localhost:5173"},
                                                           {"Access-Control-Request-Method", "PUT"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
}

// `levels` arrays, one inside the other, around a 1.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

// A case-file body nested `levels` deep: the body, `data`, and arrays in `data.deep`.
std::string case_file_body(const std::string& id, std::size_t levels) {
    // The outer object and data are two of the levels, so 256 levels leave 254 arrays. levels must
    // be at least 2, since the subtraction is unsigned and would wrap round to a huge count.
    return R"({"id":")" + id + R"(","device_id":"A","data":{"deep":)" + nested_arrays(levels - 2) + "}}";
}

TEST_F(DevServiceTest, BodiesNestedPastTheLimitAreRefusedAndStoredOnesLeftOut) {
    ServiceConfig config;
    config.database = dir_ / "service.db";
    start(config);
    const std::vector<std::pair<std::string, std::string>> json_type = {{"Content-Type", "application/json"}};
    EXPECT_EQ(send_text("POST", "/api/investigation-files.php", case_file_body("limit", 256), json_type).status, 200);
    // 257 is the first depth over the limit and pins the boundary against the 256 accepted above.
    // 50000 is deep enough to put code that recurses once per level at risk of running out of
    // stack.
    for (std::size_t levels : {257u, 50000u}) {
        SCOPED_TRACE(levels);
        std::string body = case_file_body("deep", levels);
        HttpResponse r = send_text("POST", "/api/investigation-files.php", body, json_type);
        EXPECT_EQ(r.status, 400);
        // find gives the zero-based place of the first bracket, which opens level 3. Level 257
        // opens 254 characters later, and counting columns from 1 adds one more, hence 255.
        EXPECT_EQ(json(r)["error"], "Invalid JSON: nesting deeper than 256 levels at line 1, column " +
                                        std::to_string(body.find('[') + 255));  // level 257, 1-based
        EXPECT_EQ(send_text("POST", "/api/gemini-proxy.php", body, json_type).status, 400);
    }

    // A row stored before the limit (or by hand) is left out of the list; the service keeps answering.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(config.database.c_str(), &db), SQLITE_OK);
    // is_shared is 1, so the row would be readable by any device. Its absence from the list is
    // then due to its depth and not to its ownership.
    std::string insert = "INSERT INTO investigation_files (id, device_id, data, is_shared, created_at, updated_at) "
                         "VALUES ('old', 'A', '{\"deep\":" + nested_arrays(100000) + "}', 1, 'z', 'z')";
    // EXPECT rather than ASSERT, so a failed insert still reaches the close below and the handle
    // is not left open on the database.
    EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    HttpResponse list = send("GET", "/api/investigation-files.php?device_id=A");
    ASSERT_EQ(list.status, 200);
    Json files = json(list);
    ASSERT_EQ(files.size(), 1u);
    // The stored data has no "id" of its own, so the value comes from the row.
    EXPECT_EQ(files[0]["id"], "limit");
}

// The first bytes the service sends back on a raw connection, waiting at most `wait_ms`.
std::string raw_exchange(int port, const std::string& request, int wait_ms) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "connect failed";
    }
    // The time-out is split into whole seconds and microseconds: 2500 ms becomes 2 s and 500000
    // us.
    timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[512];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST_F(DevServiceTest, CrossSiteWritesAreRefusedBeforeTheBodyIsRead) {
    ServiceConfig config;
    config.allowed_origins = {"http://localhost:5173"};
    start(config);
    // The row is marked shared so that a write that slipped through would show up in B's list,
    // which is read after each attempt. Naming device A makes send_text add valid credentials, so
    // the refusals come from the origin or type and not from a missing registration.
    const std::string suspect = Json{{"id", "w1"}, {"name", "Planted"}, {"msisdns", Json::array()},
                                     {"imeis", Json::array()}, {"device_id", "A"}, {"isShared", true}}.dump();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> headers;
        long status;
    } cases[] = {
        {"foreign origin, text/plain", {{"Origin", "https://evil.example"}, {"Content-Type", "text/plain"}}, 403},
        {"foreign origin, JSON", {{"Origin", "https://evil.example"}, {"Content-Type", "application/json"}}, 403},
        {"opaque origin", {{"Origin", "null"}, {"Content-Type", "application/json"}}, 403},
        {"allowed origin, text/plain", {{"Origin", "http://localhost:5173"}, {"Content-Type", "text/plain"}}, 415},
        {"form", {{"Content-Type", "application/x-www-form-urlencoded"}}, 415},
        {"no type", {}, 415},
    };
    for (const auto& c : cases) {
        HttpResponse r = send_text("POST", "/api/watchlist.php", suspect, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=B")), Json::array()) << c.what;
    }
    EXPECT_EQ(send("GET", "/api/announcements.php", nullptr, {{"Origin", "https://evil.example"}}).status, 403);

    // Refused on the headers alone: the announced body never comes.
    std::string reply = raw_exchange(service_->port(),
                                     "POST /api/watchlist.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Origin: https://evil.example\r\nContent-Type: text/plain\r\n"
                                     "Content-Length: 1000000\r\n\r\n",
                                     2000);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 403")) << reply;

    // The allowed page and the desktop host (no Origin) still write.
    for (auto headers : {std::vector<std::pair<std::string, std::string>>{{"Origin", "http://localhost:5173"},
                                                                           {"Content-Type", "application/json; charset=UTF-8"}},
                         std::vector<std::pair<std::string, std::string>>{{"Content-Type", "Application/JSON"}}}) {
        EXPECT_EQ(send_text("POST", "/api/watchlist.php", suspect, headers).status, 200);
    }
    EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=B")).size(), 1u);
}


TEST_F(DevServiceTest, KnowingAnotherDevicesIdentifierGivesNoAccess) {
    start();
    const Json file = {{"id", "f1"}, {"title", "A's case"}, {"status", "open"}};
    ASSERT_EQ(send("POST", "/api/investigation-files.php", Json{{"id", "f1"}, {"data", file}, {"device_id", "A"}}).status, 200);
    ASSERT_EQ(send("POST", "/api/watchlist.php",
                   Json{{"id", "s1"}, {"name", "Rahim"}, {"msisdns", {"017"}}, {"imeis", Json::array()}, {"device_id", "A"}})
                  .status,
              200);

    // B registers under A's identifier (every user of A's machine has it) and gets a registration of its own.
    const std::string b_secret = register_device("A");
    ASSERT_NE(b_secret, secrets_["A"]);
    const std::vector<std::pair<std::string, std::string>> b = {{"X-Device-Id", "A"}, {"X-Device-Secret", b_secret}};
    EXPECT_EQ(json(send("GET", "/api/investigation-files.php", nullptr, b)), Json::array());
    EXPECT_EQ(json(send("GET", "/api/watchlist.php", nullptr, b)), Json::array());
    const Json overwrite = {{"id", "f1"}, {"data", {{"title", "overwritten by B"}}}, {"device_id", "A"}};
    // The same foreign file gives 404 on change and 403 on creation. A create cannot pretend the
    // file is missing, because the id is taken and the write must be refused.
    EXPECT_EQ(send("PUT", "/api/investigation-files.php", overwrite, b).status, 404);
    EXPECT_EQ(send("POST", "/api/investigation-files.php", overwrite, b).status, 403);
    EXPECT_EQ(send("DELETE", "/api/investigation-files.php", Json{{"id", "f1"}}, b).status, 404);
    EXPECT_EQ(send("DELETE", "/api/watchlist.php", Json{{"id", "s1"}}, b).status, 404);

    // Without a registration's secret nothing is read or written, whatever identifier is named.
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
    } cases[] = {
        {"identifier in the query", "/api/investigation-files.php?device_id=A", {}},
        {"identifier header alone", "/api/investigation-files.php", {{"X-Device-Id", "A"}}},
        {"a made-up secret", "/api/investigation-files.php", {{"X-Device-Id", "A"}, {"X-Device-Secret", std::string(64, 'a')}}},
        {"B's secret under another identifier", "/api/watchlist.php", {{"X-Device-Id", "B"}, {"X-Device-Secret", b_secret}}},
    };
    for (const auto& c : cases) {
        HttpResponse r = raw_send("GET", c.path, "", c.headers);
        EXPECT_EQ(r.status, 401) << c.what;
        EXPECT_TRUE(json(r)["error"].get<std::string>().starts_with("Device not registered")) << c.what;
        // c is const, so the lambda, called on the spot, copies its headers and adds the type.
        // Without a JSON type the write could be refused with 415, and the check on registration
        // would prove nothing.
        HttpResponse w = raw_send("PUT", "/api/investigation-files.php", overwrite.dump(), [&] {
            auto h = c.headers;
            h.emplace_back("Content-Type", "application/json");
            return h;
        }());
        EXPECT_EQ(w.status, 401) << c.what;
    }

    // Reads back as the owner to show that the refused writes left both the title and the
    // ownership as they were.
    Json seen = json(send("GET", "/api/investigation-files.php?device_id=A"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["title"], "A's case");
    EXPECT_EQ(seen[0]["isOwner"], true);
    EXPECT_EQ(json(send("GET", "/api/watchlist.php?device_id=A")).size(), 1u);
}

TEST_F(DevServiceTest, ProxyAnswersOnlyRegisteredDevicesWithinTheirRate) {
    testing::FakeHttpServer provider;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})");
    ServiceConfig config;
    config.provider_base = provider.origin();
    config.provider_key = "AIzaServerSideKey123";
    config.proxy_per_minute = 3;
    start(config);
    const std::string prompt = Json{{"contents", "hi"}, {"model", "gemini-2.5-flash"}, {"hardware_fingerprint", "A"}}.dump();
    const std::vector<std::pair<std::string, std::string>> json_type = {{"Content-Type", "application/json"}};
    // Sent without credentials through raw_send. The provider's count staying at zero shows that
    // registration is checked before the upstream call is paid for.
    EXPECT_EQ(raw_send("POST", "/api/gemini-proxy.php", prompt, json_type).status, 401);
    EXPECT_EQ(provider.count(), 0);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(send_text("POST", "/api/gemini-proxy.php", prompt, json_type).status, 200) << i;
    // The library's client shows the reply's headers.
    httplib::Client client("127.0.0.1", service_->port());
    // secrets_ has an entry for A because the loop above registered it on its first request.
    // Before that, the lookup would insert an empty secret.
    httplib::Headers headers = {{"X-Device-Id", "A"}, {"X-Device-Secret", secrets_["A"]}};
    auto limited = client.Post("/api/gemini-proxy.php", headers, prompt, "application/json");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    // The leading "0" covers an absent header: "0" alone parses to 0 and fails the check, where
    // std::stol on empty text would throw. A real value such as "42" becomes "042" and still reads
    // as 42.
    EXPECT_GE(std::stol("0" + limited->get_header_value("Retry-After")), 1);
    // httplib's body is wrapped in an HttpResponse so that the fixture's json() can parse it.
    EXPECT_TRUE(json(HttpResponse{HttpResponse::Failure::None, "", 429, limited->body})["error"]
                    .get<std::string>()
                    .starts_with("Rate limit exceeded: at most 3 AI requests a minute per device"));
    // Three and not four: the limited request was refused without reaching the provider.
    EXPECT_EQ(provider.count(), 3);
    // Another registration has its own allowance.
    const std::string other = Json{{"contents", "hi"}, {"hardware_fingerprint", "B"}}.dump();
    EXPECT_EQ(send_text("POST", "/api/gemini-proxy.php", other, json_type).status, 200);
}

TEST_F(DevServiceTest, BodiesAreBoundedPerRouteAndStorageByQuota) {
    ServiceConfig config;
    config.watchlist_body_max = 1000;
    config.device_quota_bytes = 2000;
    start(config);
    const auto a = as("A");
    auto with_json = [](std::vector<std::pair<std::string, std::string>> h) {
        h.emplace_back("Content-Type", "application/json");
        return h;
    };
    // The name alone is 1200 characters, over the 1000 bytes set for watchlist bodies, yet below
    // the 2000 of the storage quota. The 413 therefore comes from the route's bound.
    const std::string big_suspect = Json{{"id", "s1"}, {"name", std::string(1200, 'x')}, {"msisdns", Json::array()},
                                         {"imeis", Json::array()}}.dump();
    EXPECT_EQ(send_text("POST", "/api/watchlist.php", big_suspect, with_json(a)).status, 413);
    // Refused on the declared length, before the body is sent.
    std::string head = "POST /api/watchlist.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "X-Device-Id: A\r\nX-Device-Secret: " + a[1].second + "\r\nContent-Length: 99999999\r\n\r\n";
    EXPECT_TRUE(raw_exchange(service_->port(), head, 2000).starts_with("HTTP/1.1 413")) << "declared";
    // A body without a declared length is cut off at the bound as it arrives.
    httplib::Client client("127.0.0.1", service_->port());
    httplib::Headers headers = {{"X-Device-Id", "A"}, {"X-Device-Secret", a[1].second}};
    // A content provider without a length makes the client use chunked transfer, so there is no
    // declared size to refuse and the service has to count bytes as they come in.
    auto chunked = client.Post("/api/watchlist.php", headers,
                               [&](size_t offset, httplib::DataSink& sink) {
                                   if (offset < big_suspect.size()) sink.write(big_suspect.data() + offset, 100);
                                   else sink.done();
                                   return true;
                               },
                               "application/json");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
    EXPECT_TRUE(json(send("GET", "/api/watchlist.php", nullptr, a)).empty());

    // The quota: A's case files and watchlist together.
    auto file_of = [](const std::string& id, std::size_t n) {
        return Json{{"id", id}, {"data", {{"notes", std::string(n, 'n')}}}}.dump();
    };
    EXPECT_EQ(send_text("POST", "/api/investigation-files.php", file_of("f1", 1200), with_json(a)).status, 200);
    HttpResponse full = send_text("POST", "/api/investigation-files.php", file_of("f2", 1200), with_json(a));
    // The first file takes a little over 1200 of the 2000 bytes, and a second of the same size
    // would bring the total above 2400.
    EXPECT_EQ(full.status, 413);
    EXPECT_TRUE(json(full)["error"].get<std::string>().starts_with("Storage quota exceeded")) << full.body;
    // A replacement is counted without the row it replaces. 1900 characters plus a few for the
    // JSON fit into 2000, although adding them to the old 1200 would not; 2100 is too much even
    // alone.
    EXPECT_EQ(send_text("PUT", "/api/investigation-files.php", file_of("f1", 1900), with_json(a)).status, 200);
    EXPECT_EQ(send_text("PUT", "/api/investigation-files.php", file_of("f1", 2100), with_json(a)).status, 413);
    // The refused update must leave the last accepted content in place, so the notes are still
    // 1900 characters long.
    EXPECT_EQ(json(send("GET", "/api/investigation-files.php", nullptr, a))[0]["notes"].get<std::string>().size(), 1900u);
    // Another device's quota is its own.
    EXPECT_EQ(send_text("POST", "/api/investigation-files.php", file_of("g1", 1200), with_json(as("B"))).status, 200);
}

// A connection that has sent `request` and then nothing: how long until the service closes it.
long ms_until_closed(int port, const std::string& request, int limit_ms, std::string* reply = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    timeval tv{limit_ms / 1000, (limit_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const auto start = std::chrono::steady_clock::now();
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[512];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        if (reply) reply->append(buf, static_cast<size_t>(n));
    // recv gives 0 when the peer closes in order. A negative result is a time-out or an error and
    // must not pass for a close.
    const bool closed = n == 0;
    ::close(fd);
    if (!closed) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(DevServiceTest, IdleConnectionsDelayNoOne) {
    // The default worker count is what the rest of the test leans on, since its config leaves
    // worker_threads alone.
    EXPECT_GT(service_worker_threads(ServiceConfig{}), 8u);
    // Idle connections are held for a minute here: a request queued behind
    // them would wait that long, far beyond the bound below, which only
    // allows for a loaded machine.
    ServiceConfig config;
    config.read_timeout_ms = 60'000;
    config.idle_timeout_s = 60;
    config.head_timeout_ms = 60'000;
    start(config);
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(service_->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // each taken up by a worker
    const auto t0 = std::chrono::steady_clock::now();
    HttpResponse r = send("GET", "/api/announcements.php");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.status, 200);
    // 20 s lies far above a normal reply and well below the 60 s for which idle connections are
    // held, so the bound separates a slow machine from a request stuck in the queue.
    EXPECT_LT(ms, 20'000) << "a request waited behind idle connections";
    for (int fd : idle) ::close(fd);
}

TEST_F(DevServiceTest, SlowAndStalledSendersTimeOut) {
    ServiceConfig config;
    config.read_timeout_ms = 300;
    config.idle_timeout_s = 1;
    config.body_timeout_ms = 600;
    start(config);
    const int port = service_->port();
    // Half a request line, then nothing.
    long stalled = ms_until_closed(port, "POST /api/register-device.php HTT", 5000);
    EXPECT_GE(stalled, 0);
    // The read time-out is 300 ms and the helper would give up after 5000. Anything from 0 to 2500
    // means the service closed the connection by itself, with room for a busy machine.
    EXPECT_LT(stalled, 2500);
    // Kept alive after an answer, then idle.
    std::string reply;
    // Without "Connection: close" the service keeps the connection open after its answer. The
    // measured time thus covers the reply plus the idle limit of 1 s.
    long idle = ms_until_closed(port, "GET /api/announcements.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 5000, &reply);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_GE(idle, 0);
    EXPECT_LT(idle, 2500);

    // A body that trickles in, a byte each 100 ms (each wait inside the read
    // time-out), is cut off at the body's time limit.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The body comes to 216 bytes, which at one byte per 100 ms would take over 21 s. With
    // body_timeout_ms at 600 the cut is due after roughly six bytes.
    const std::string body = Json{{"device_id", std::string(200, 'd')}}.dump();
    std::string head = "POST /api/register-device.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const auto t0 = std::chrono::steady_clock::now();
    std::string answer;
    for (char c : body) {
        if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        // The receive time-out doubles as the pause between bytes: recv waits up to 100 ms for an
        // early answer, and if none comes the loop goes on to the next byte.
        timeval tv{0, 100'000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) answer.append(buf, static_cast<size_t>(n));
        // Stops at the first sign of an answer or at a close. Timing then reflects when the
        // service reacted, not how long the whole body would have taken.
        if (n == 0 || !answer.empty()) break;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
    EXPECT_LT(ms, 3000);
}

// One request from the loopback address `from`, answered whole (the
// service closes the connection after it): status and body.
std::pair<int, std::string> request_from(int port, const char* from, const std::string& method, const std::string& path,
                                         const std::string& body, const std::vector<std::string>& headers = {}) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &src.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {0, "connect failed"};
    }
    // "Connection: close" is what ends the read loop below, which runs until the service closes.
    // Extra headers are given as complete "Name: value" lines, without the line end.
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                       "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& h : headers) text += h + "\r\n";
    text += "\r\n" + body;
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (!reply.starts_with("HTTP/1.1 ")) return {0, reply};
    auto split = reply.find("\r\n\r\n");
    // "HTTP/1.1 " is nine characters, so the status is the three digits at position 9. A status of
    // 0 means that no HTTP answer arrived at all.
    return {std::stoi(reply.substr(9, 3)), split == std::string::npos ? std::string() : reply.substr(split + 4)};
}

// Registrations are free, so what they bring is bounded per address too:
// registrations a day, AI answers a minute, storage of all its devices; and
// a registration never used goes.
TEST_F(DevServiceTest, RegistrationFloodsAreBoundedPerAddress) {
    testing::FakeHttpServer provider;
    provider.reply(200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})");
    ServiceConfig config;
    // The limits not under test are set high, so that the tight ones are met first: 1000
    // registrations a minute leaves the four a day to act, and 100 AI requests per device leaves
    // the five per address.
    config.registrations_per_minute = 1000;
    config.registrations_per_address_per_day = 4;
    config.proxy_per_minute = 100;
    config.proxy_per_address_per_minute = 5;
    config.device_quota_bytes = 2000;
    config.address_quota_bytes = 3000;
    config.unused_device_expiry_s = 1;
    config.provider_base = provider.origin();
    config.provider_key = "AIzaServerSideKey123";
    start(config);
    const int port = service_->port();
    auto register_from = [&](const char* from, const std::string& device) {
        return request_from(port, from, "POST", "/api/register-device.php", Json{{"device_id", device}}.dump());
    };
    auto headers_of = [&](const std::string& device, const std::pair<int, std::string>& reg) {
        // Rebuilds a device's credentials from its registration reply, since these requests go
        // past the fixture and secrets_ knows nothing of them.
        return std::vector<std::string>{"X-Device-Id: " + device,
                                        "X-Device-Secret: " + Json::parse(reg.second, nullptr, false).value("device_secret", std::string())};
    };

    // A flood from one address: four a day, then refused; another address is not.
    std::vector<std::pair<int, std::string>> flood;
    for (int i = 0; i < 4; ++i) {
        flood.push_back(register_from("127.0.0.5", "F" + std::to_string(i)));
        EXPECT_EQ(flood.back().first, 200) << i;
    }
    auto refused = register_from("127.0.0.5", "F9");
    EXPECT_EQ(refused.first, 429);
    EXPECT_NE(refused.second.find("Too many registrations from this address today"), std::string::npos) << refused.second;
    EXPECT_EQ(register_from("127.0.0.6", "G").first, 200);

    // AI answers: five a minute from the address, whichever of its devices asks.
    const std::string prompt = Json{{"contents", "hi"}}.dump();
    int answered = 0, limited = 0;
    for (int i = 0; i < 8; ++i) {
        // Eight requests go round four devices, two each, far below the limit per device. Five
        // answers and three refusals can thus come only from counting by address, and the wording
        // of the refusal confirms it.
        auto r = request_from(port, "127.0.0.5", "POST", "/api/gemini-proxy.php", prompt,
                              headers_of("F" + std::to_string(i % 4), flood[i % 4]));
        if (r.first == 200) ++answered;
        if (r.first == 429 && r.second.find("from one address") != std::string::npos) ++limited;
    }
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(limited, 3);

    // Storage: each device within its own quota, all of the address's within theirs.
    auto file_of = [](const std::string& id) { return Json{{"id", id}, {"data", {{"notes", std::string(1200, 'n')}}}}.dump(); };
    EXPECT_EQ(request_from(port, "127.0.0.5", "POST", "/api/investigation-files.php", file_of("a"), headers_of("F0", flood[0])).first, 200);
    EXPECT_EQ(request_from(port, "127.0.0.5", "POST", "/api/investigation-files.php", file_of("b"), headers_of("F1", flood[1])).first, 200);
    // F2 has stored nothing and is well within its own 2000 bytes. Files a and b already take over
    // 2400 of the address's 3000, so a third of the same size would pass 3600.
    auto full = request_from(port, "127.0.0.5", "POST", "/api/investigation-files.php", file_of("c"), headers_of("F2", flood[2]));
    EXPECT_EQ(full.first, 413);
    EXPECT_NE(full.second.find("the devices of this address"), std::string::npos) << full.second;

    // A registration never used expires (at the next registration after its time).
    auto unused = register_from("127.0.0.7", "U");
    auto used = register_from("127.0.0.7", "V");
    // One authenticated read marks V as used. U, registered from the same address, makes no
    // request, and that is the sole difference between them when the expiry runs.
    EXPECT_EQ(request_from(port, "127.0.0.7", "GET", "/api/watchlist.php", "", headers_of("V", used)).first, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The registration of W, from a third address, is what sets off the removal. Without it U
    // would not be expected to be gone yet, however long the wait.
    EXPECT_EQ(register_from("127.0.0.8", "W").first, 200);
    EXPECT_EQ(request_from(port, "127.0.0.7", "GET", "/api/watchlist.php", "", headers_of("U", unused)).first, 401);
    EXPECT_EQ(request_from(port, "127.0.0.7", "GET", "/api/watchlist.php", "", headers_of("V", used)).first, 200);
}

// Connections that send their request head a byte at a time (each byte well
// inside the read time-out) from one address, more of them than the service
// has workers: another address is still answered, once by the bound on one
// address's waiting connections, once by the deadline for a whole head.
TEST_F(DevServiceTest, SlowHeadSendersTakeOnlyTheirOwnShare) {
    // Each case leaves one protection effective and puts the other out of reach. A head deadline
    // of 120 s cannot help within the test, so the bound of 2 has to; a bound of 1000 is not met
    // by eight senders, so the 1.5 s deadline has to.
    struct Case {
        const char* what;
        long head_timeout_ms;
        int pending_per_address;
    } cases[] = {
        {"bound per address", 120'000, 2},
        {"deadline for the head", 1'500, 1000},
    };
    for (const auto& c : cases) {
        ServiceConfig config;
        config.worker_threads = 4;
        // Bytes come every 300 ms, so a read time-out of 3 s is not reached and does not end the
        // slow connections by itself.
        config.read_timeout_ms = 3'000;
        config.head_timeout_ms = c.head_timeout_ms;
        config.pending_per_address = c.pending_per_address;
        start(config);
        const int port = service_->port();
        auto connect_from = [&](const char* from) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in src{};
            src.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &src.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A lambda that returns a value cannot use ASSERT, which returns nothing, so a failed
            // connect is recorded and the descriptor is returned all the same.
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << c.what;
            return fd;
        };
        // Eight slow senders (twice the workers), for at most 20 s.
        std::atomic<bool> done{false};
        std::vector<std::thread> senders;
        std::atomic<int> cut{0};
        for (int i = 0; i < 8; ++i) {
            // The lambda refers to connect_from, done and cut in the enclosing round, so the
            // threads must be joined before that round ends.
            senders.emplace_back([&] {
                int fd = connect_from("127.0.0.1");
                const std::string head = "GET /api/announcements.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                for (std::size_t k = 0; !done && std::chrono::steady_clock::now() < until; ++k) {
                    // After the prepared text the sender goes on with "x" as the value of X-Slow.
                    // The blank line that ends a head does not come, so the request stays
                    // incomplete for as long as the thread runs.
                    char ch = k < head.size() ? head[k] : 'x';
                    // A send fails some time after the service has closed the connection, since
                    // the first byte after the close may still be accepted locally. The counter
                    // records such cuts, as opposed to senders that stopped by themselves.
                    if (::send(fd, &ch, 1, MSG_NOSIGNAL) != 1) {
                        ++cut;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                ::close(fd);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every worker taken
        // A normal request from another loopback address.
        int fd = connect_from("127.0.0.2");
        const std::string request = "GET /api/announcements.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // The senders go on for 20 s and this request waits at most 15 s, starting half a second
        // after them. An answer in time therefore cannot be due to the senders having given up.
        timeval tv{15, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[256];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        std::string answer = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        ::close(fd);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << c.what << ": " << answer;
        // The senders learn of their end at their next bytes.
        for (int i = 0; i < 50 && cut.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Ends the remaining senders at their next byte and not after their full 20 s. The join
        // that follows is needed before the count is read for the last time.
        done = true;
        for (auto& t : senders) t.join();
        EXPECT_GT(cut.load(), 0) << c.what;
        // Stops the service with this round's limits before the next round starts one with the
        // other set.
        service_.reset();
    }
}

}  // namespace
}  // namespace kestrium::service
