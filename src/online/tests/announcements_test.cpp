/*
 * Checks what fetch_announcements makes of good, malformed, late and missing replies, and how a
 * configured address becomes the API base. The fetch tests talk to loopback ports and compare the
 * result's value or error text; the address test needs no server.
 */
#include "online/announcements.h"

#include "online/tests/fake_http_server.h"
#include "online/gemini_gateway.h"
#include "online/service_url.h"

#include <gtest/gtest.h>

namespace kestrium::online {
namespace {

// The status plays no part: a 500 with a JSON body is a result just like a 200, while a 200 whose
// body doesn't parse is an error.
TEST(Announcements, AnyJsonBodyIsTheResult) {
    testing::FakeHttpServer server;
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string value_or_error;
    } cases[] = {
        {200, "[]", true, "[]"},
        {200, R"([{"id":1,"type":"info","title":"T","message":"M"}])", true,
         R"([{"id":1,"type":"info","title":"T","message":"M"}])"},
        {500, R"({"error":"database down"})", true, R"({"error":"database down"})"},
        {200, "<html>maintenance</html>", false, "Invalid announcements response."},
        {200, "", false, "Invalid announcements response."},
        // Nested past the limit: it could not be written back to the page.
        {200, std::string(50000, '[') + std::string(50000, ']'), false, "Invalid announcements response."},
    };
    for (const auto& c : cases) {
        server.reply(c.status, c.body, "application/json");
        AnnouncementsResult r = fetch_announcements(server.origin() + "/api");
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.ok ? r.value.dump() : r.error, c.value_or_error);
    }
    // Holds the request of the last case, which is enough because every case asks for the same
    // address.
    auto req = server.last();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, "/api/announcements.php");
    EXPECT_EQ(req.header("User-Agent"), kBrowserUserAgent);
}

TEST(Announcements, UnreachableOrSlowServer) {
    AnnouncementsResult r = fetch_announcements("http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 tests the start of the text. The cause between the brackets can vary,
    // so only its surroundings are checked.
    EXPECT_EQ(r.error.rfind("Could not reach server. (", 0), 0u) << r.error;
    EXPECT_EQ(r.error.back(), ')');

    testing::FakeHttpServer slow;
    // The reply comes after 700 ms against a limit of 200 ms, so the timeout strikes first.
    slow.delay(700);
    AnnouncementsResult timed_out = fetch_announcements(slow.origin() + "/api", 200);
    EXPECT_FALSE(timed_out.ok);
    EXPECT_EQ(timed_out.error.rfind("Could not reach server. (", 0), 0u) << timed_out.error;
}

TEST(ServiceUrl, ApiBaseFromConfiguredUrl) {
    EXPECT_EQ(api_base_from_service_url("http://127.0.0.1:8787"), "http://127.0.0.1:8787/api");
    EXPECT_EQ(api_base_from_service_url("http://127.0.0.1:8787/"), "http://127.0.0.1:8787/api");
    EXPECT_EQ(api_base_from_service_url("https://maker.example/api"), "https://maker.example/api");
    EXPECT_EQ(api_base_from_service_url("https://maker.example/api/"), "https://maker.example/api");
}

}  // namespace
}  // namespace kestrium::online
