// The online commands as the page reaches them: through the one command
// table, with the settings pointed at loopback fakes.
#include "online/online_commands.h"

#include "main/dispatcher.h"
#include "online/tests/fake_http_server.h"
#include "base/device_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace kestrium::online {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;

// Both fakes live for the whole run and are shared by the tests. Replies, request counts and
// stored keys carry over, so a test sets the replies it needs and compares counts with a starting
// value.
FakeHttpServer* provider = nullptr;
FakeHttpServer* service = nullptr;
fs::path data_home;

// Settings are read once per process, so the fakes exist before any test.
class LoopbackEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        provider = new FakeHttpServer();
        service = new FakeHttpServer();
        // A data folder of its own keeps the commands away from the user's real key file; the
        // stored key is later looked for under this path.
        data_home = fs::temp_directory_path() / ("kestrium-online-cmd-" + std::to_string(std::random_device{}()));
        fs::create_directories(data_home);
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        ::setenv("KESTRIUM_GEMINI_API_BASE", provider->origin().c_str(), 1);
        ::setenv("KESTRIUM_SERVICE_URL", service->origin().c_str(), 1);
        ::unsetenv("GEMINI_API_KEY");
        ::unsetenv("API_KEY");
    }
    void TearDown() override {
        delete provider;
        delete service;
        fs::remove_all(data_home);
    }
};
// Registered during static initialization, before the tests run, so no custom main is needed.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto* const env = ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

struct Reply {
    // Stays false if no reply arrives, so a silent command looks like a failure.
    bool ok = false;
    Json value;
};

// Sends one command as the page would and returns its reply. members is taken by value, so adding
// "cmd" leaves the caller's object alone.
Reply call(const std::string& name, Json members = Json::object()) {
    const CommandSpec* spec = find_command(command_table(), name);
    // EXPECT is used because ASSERT works only in functions that return void.
    EXPECT_NE(spec, nullptr) << name;
    EXPECT_NE(spec->handler, nullptr) << name;
    Reply out;
    members["cmd"] = name;
    // 1 and 2 are the ids of the success and error callbacks, so fn == 1 means success. The lambda
    // refers to the local out, so the reply has to come before run_command returns.
    run_command(*spec, members, HostServices{}, 1, 2, [&](std::uint32_t fn, const Json& v) {
        out.ok = fn == 1;
        out.value = v;
    });
    return out;
}

TEST(OnlineCommands, InvalidParamsAreRefusedBeforeAnyRequest) {
    // Compared again at the end: an unchanged sum proves that neither fake was contacted.
    int before = provider->count() + service->count();
    Reply missing = call("invoke_gemini", Json{{"params", Json{{"model", "m"}}}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, "invalid args `params` for command `invoke_gemini`: missing field `contents`");
    // Parameters may also come as an array in field order; two entries for three fields is refused
    // by length.
    Reply short_array = call("invoke_gemini", Json{{"params", Json::array({"m", "p"})}});
    EXPECT_EQ(short_array.value,
              "invalid args `params` for command `invoke_gemini`: invalid length 2, expected struct "
              "InvokeGeminiParams with 3 elements");
    Reply no_key = call("set_gemini_key");
    EXPECT_EQ(no_key.value, "invalid args `key` for command `set_gemini_key`: command set_gemini_key missing required key key");
    EXPECT_EQ(provider->count() + service->count(), before);
}

TEST(OnlineCommands, StoredKeySwitchesBetweenDirectAndProxy) {
    provider->reply(200, R"({"candidates":[{"content":{"parts":[{"text":"direct answer"}]}}]})");
    // One answer for every path: it registers the device too.
    service->reply(200, R"({"text":"proxy answer","device_secret":"issued-secret"})");
    // A key left in the shared data folder would send the next call to the provider, so the test
    // starts by clearing it.
    ASSERT_TRUE(call("clear_gemini_key").ok);
    EXPECT_EQ(call("get_gemini_key_status").value.dump(), R"({"configured":false,"masked":null})");

    Reply proxied = call("invoke_gemini", Json{{"params", Json{{"contents", "hello"}}}});
    ASSERT_TRUE(proxied.ok) << proxied.value;
    EXPECT_EQ(proxied.value, "proxy answer");
    EXPECT_EQ(service->last().path, "/api/gemini-proxy.php");
    EXPECT_EQ(Json::parse(service->last().body)["hardware_fingerprint"], device_identifier());
    EXPECT_EQ(service->last().header("X-Device-Id"), device_identifier());
    // The secret comes from the fake's own answer, so the device was registered before this last
    // request was sent.
    EXPECT_EQ(service->last().header("X-Device-Secret"), "issued-secret");
    EXPECT_EQ(service->last().query, "");

    Reply bad = call("set_gemini_key", Json{{"key", "not-a-key"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "Invalid API key format. Key should start with AIza.");
    Reply set = call("set_gemini_key", Json{{"key", "  AIzaCommandStoredKey99  "}});
    ASSERT_TRUE(set.ok) << set.value;
    // Success without a result is reported as JSON null.
    EXPECT_EQ(set.value, nullptr);
    EXPECT_EQ(call("get_gemini_key_status").value.dump(), R"({"configured":true,"masked":"...ey99"})");
    EXPECT_TRUE(fs::exists(data_home / "com.vantrel.kestrium" / ".gkey"));

    // Array form again, with null for the model; the path checked below shows the default model
    // taking its place.
    Reply direct = call("invoke_gemini", Json{{"params", Json::array({nullptr, "hello", "application/json"})}});
    ASSERT_TRUE(direct.ok) << direct.value;
    EXPECT_EQ(direct.value, "direct answer");
    EXPECT_EQ(provider->last().path, "/v1beta/models/gemini-2.5-flash:generateContent");
    // The provider gets the trimmed key, in a header.
    EXPECT_EQ(provider->last().header("x-goog-api-key"), "AIzaCommandStoredKey99");

    provider->reply(403, R"({"error":{"message":"Permission denied"}})");
    // A refusal by the provider is returned as an error; the call does not switch to the proxy
    // while a key is stored.
    Reply refused = call("invoke_gemini", Json{{"params", Json{{"contents", "hello"}}}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Gemini API error (403 Forbidden): Permission denied");

    ASSERT_TRUE(call("clear_gemini_key").ok);
    // The choice between provider and proxy follows the stored key on each call, so clearing it
    // takes effect at once in the same process.
    EXPECT_EQ(call("invoke_gemini", Json{{"params", Json{{"contents", "again"}}}}).value, "proxy answer");
}

TEST(OnlineCommands, AnnouncementsPassThroughUnchanged) {
    service->reply(200, R"([{"id":"a1","type":"warning","title":"Maintenance","message":"Tonight"}])");
    Reply r = call("get_announcements");
    ASSERT_TRUE(r.ok) << r.value;
    // The members are not in alphabetical order, so comparing the text also shows that their order
    // survives parsing and dumping.
    EXPECT_EQ(r.value.dump(), R"([{"id":"a1","type":"warning","title":"Maintenance","message":"Tonight"}])");
    EXPECT_EQ(service->last().path, "/api/announcements.php");
    // Status 200 is not enough: a body that is not JSON gives the fixed error text.
    service->reply(200, "oops", "text/plain");
    EXPECT_EQ(call("get_announcements").value, "Invalid announcements response.");
}

}  // namespace
}  // namespace kestrium::online
