/*
 * Checks how page addresses become stored assets, and which headers and security policy go with
 * them. Most asset server tests build a Served, which joins a server over the generated test
 * assets to a log held in memory, and compare the response's key, body, MIME type or headers. The
 * policy tests call the policy functions directly and look for exact pieces of text, so a change
 * in wording, order or spacing of the policy shows up here.
 */
#include "main/asset_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace kestrium {
// Declared outside the unnamed namespace; inside it the name would have internal linkage and not
// meet its definition.
const AssetTable& test_assets();  // generated from tests/assets
namespace {

// The first header of that exact name, or an empty string when there is none; callers use the
// empty result as "absent".
std::string header(const AssetResponse& r, std::string_view name) {
    for (const auto& [k, v] : r.headers) {
        if (k == name) return v;
    }
    return {};
}

// The log is declared before the server because members are built in that order and the server is
// handed the stream.
struct Served {
    std::ostringstream log;
    AssetServer server{test_assets(), content_security_policy(), log};
    AssetResponse get(std::string_view uri) {
        auto r = server.serve(uri);
        // A missing response is recorded as a failure, yet the test goes on with an empty one
        // instead of dereferencing nothing.
        EXPECT_TRUE(r) << uri;
        return r ? *r : AssetResponse{};
    }
};

// Ten keys but nine contents: equal files are stored once, so two entries carry the same content
// value.
TEST(AssetTable, KeysAndSharedContents) {
    const AssetTable& t = test_assets();
    EXPECT_EQ(t.entries.size(), 10u);
    EXPECT_EQ(t.contents.size(), 9u);  // the two GP-3G files share one stored content
    const AssetEntry* a = t.find("/tower-database/GP-3G-update (2).json");
    const AssetEntry* b = t.find("/tower-database/GP-3G-update.json");
    // Stops the test here, since the next line dereferences both pointers.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->content, b->content);
    ASSERT_TRUE(t.find("/tower-database/.gitkeep"));
    ASSERT_EQ(t.find("/index.html")->script_hashes.size(), 1u);
    // sha256 of "window.bootedAt = Date.now();", base64
    EXPECT_EQ(t.find("/index.html")->script_hashes[0], "sha256-NKFrqUXImstC61HBhb3XpjOgDaRDxgNXDJYb3GrbgxU=");
    EXPECT_TRUE(t.find("/about.html")->script_hashes.empty());
}

// The path is percent-decoded, and the query, the fragment and a trailing slash are dropped. A
// path with no asset is tried with .html added, as about becomes /about.html, and ends at
// /index.html if that fails too. Another scheme or host also ends there; "application" shows that
// the host must match whole, not by its beginning.
TEST(AssetServer, PathsResolveAsThePageAsks) {
    struct Case { std::string uri; std::string key; };
    const Case cases[] = {
        {"kestrium://app/tower-database/GP-3G-update%20(2).json", "/tower-database/GP-3G-update (2).json"},
        {"kestrium://app/tower-database/%5Bbracket%5D.json", "/tower-database/[bracket].json"},
        {"kestrium://app/tower-database/[bracket].json?v=3#top", "/tower-database/[bracket].json"},
        {"kestrium://app/", "/index.html"},
        {"kestrium://app", "/index.html"},
        {"kestrium://app?x=1", "/index.html"},
        {"kestrium://app/assets/app.js/", "/assets/app.js"},
        {"kestrium://app/about", "/about.html"},
        {"kestrium://app/no/such/page", "/index.html"},
        {"kestrium://app/missing.json", "/index.html"},
        {"https://example.com/assets/app.js", "/index.html"},
        {"kestrium://application/assets/app.js", "/index.html"},
    };
    Served s;
    for (const auto& c : cases) EXPECT_EQ(s.get(c.uri).key, c.key) << c.uri;
    // The key alone could be right with the wrong content behind it, so one body is compared as
    // well.
    EXPECT_EQ(s.get("kestrium://app/tower-database/GP-3G-update%20(2).json").body, "[{\"lac\":\"1\",\"cell\":\"2\"}]\n");
}

// The line names the first fallback tried, no/such/page.html, even though that is missing too and
// index.html is served. An asset found directly writes nothing.
TEST(AssetServer, FallbackWritesOneLinePerMissingPath) {
    Served s;
    s.get("kestrium://app/about");
    s.get("kestrium://app/no/such/page");
    s.get("kestrium://app/tower-database/GP-3G-update.json");
    EXPECT_EQ(s.log.str(),
              "Asset `about` not found; fallback to about.html\n"
              "Asset `no/such/page` not found; fallback to no/such/page.html\n");
}

TEST(AssetServer, PercentDecodingKeepsStrayPercentAndReplacesBadUtf8) {
    // %20 decodes to a space; %zz has no hex digits and %4 is one digit short, so both stay as
    // written.
    EXPECT_EQ(percent_decode_lossy("a%20b%zz%4"), "a b%zz%4");
    EXPECT_EQ(percent_decode_lossy("%E0%A6%95"), "\xE0\xA6\x95");  // Bengali KA
    EXPECT_EQ(percent_decode_lossy("x%FFy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(percent_decode_lossy("%E0%A6"), "\xEF\xBF\xBD");  // truncated sequence: one U+FFFD
    // 0xC0 can never begin valid UTF-8, so each of the two bytes is replaced on its own, unlike
    // the cut-off but valid beginning above.
    EXPECT_EQ(percent_decode_lossy("%C0%AF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
}

// The two .bin files get different types, so the extension alone cannot decide. Every response
// carries the origin header, while the policy header comes with HTML and with nothing else.
TEST(AssetServer, MimeTypesAndOriginHeader) {
    struct Case { std::string uri; std::string mime; };
    const Case cases[] = {
        {"kestrium://app/", "text/html"},
        {"kestrium://app/assets/app.js", "text/javascript"},
        {"kestrium://app/assets/style.css", "text/css"},
        {"kestrium://app/tower-database/GP-3G-update.json", "application/json"},
        {"kestrium://app/models/logo.bin", "image/png"},
        {"kestrium://app/models/model.bin", "application/octet-stream"},
    };
    Served s;
    for (const auto& c : cases) {
        auto r = s.get(c.uri);
        EXPECT_EQ(r.mime, c.mime) << c.uri;
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "kestrium://app");
        EXPECT_EQ(header(r, "Content-Security-Policy").empty(), c.mime != "text/html") << c.uri;
    }
}

TEST(AssetServer, EveryHtmlAnswerHasFreshNoncesInBodyAndHeader) {
    Served s;
    auto first = s.get("kestrium://app/index.html");
    auto second = s.get("kestrium://app/index.html");
    // No placeholder may be left in the page that is sent.
    EXPECT_EQ(first.body.find("__KESTRIUM_"), std::string::npos);
    const std::regex nonce_attr("nonce=\"(\\d+)\"");
    auto nonces_of = [&](const std::string& body) {
        std::vector<std::string> out;
        // Collects the digits of each nonce in page order; the default-built iterator marks the
        // end.
        for (std::sregex_iterator it(body.begin(), body.end(), nonce_attr), end; it != end; ++it) out.push_back((*it)[1]);
        return out;
    };
    auto n1 = nonces_of(first.body), n2 = nonces_of(second.body);
    // The counts are asserted because the lines below index both elements.
    ASSERT_EQ(n1.size(), 2u);
    ASSERT_EQ(n2.size(), 2u);
    EXPECT_NE(n1[0], n2[0]);
    EXPECT_NE(n1[1], n2[1]);
    const std::string policy = header(first, "Content-Security-Policy");
    EXPECT_NE(policy, header(second, "Content-Security-Policy"));
    // style nonce first in the page, script nonce second
    EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline' https://fonts.googleapis.com 'nonce-" + n1[0] + "'"),
              std::string::npos) << policy;
    EXPECT_NE(policy.find("'nonce-" + n1[1] + "' 'sha256-NKFrqUXImstC61HBhb3XpjOgDaRDxgNXDJYb3GrbgxU='; style-src"),
              std::string::npos) << policy;
    // A page without inline elements gets the policy unchanged.
    EXPECT_EQ(header(s.get("kestrium://app/about.html"), "Content-Security-Policy"), content_security_policy());
}

TEST(ContentSecurityPolicy, DirectivesInOrderWithHostsFromSettings) {
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
    const std::string p = content_security_policy();
    // Scripts from the application only: no remote host in script-src.
    EXPECT_EQ(p.rfind("default-src 'self'; base-uri 'self'; object-src 'none'; form-action 'self'; script-src 'self' "
                      "'unsafe-inline' 'wasm-unsafe-eval'; style-src ", 0), 0u)
        << p;
    std::vector<std::string> order = {"script-src", "style-src", "img-src", "font-src", "connect-src", "frame-src"};
    std::size_t at = 0;
    for (const auto& d : order) {
        // The "; " before and the space after keep a directive's name from matching inside another
        // word.
        auto pos = p.find("; " + d + " ");
        ASSERT_NE(pos, std::string::npos) << d;
        EXPECT_GT(pos, at);
        at = pos;
    }
    EXPECT_NE(p.find("connect-src 'self' https://kestrium.vantrel.com https://generativelanguage.googleapis.com"),
              std::string::npos) << p;
    EXPECT_EQ(p.find("  "), std::string::npos);
    EXPECT_EQ(p.find("{"), std::string::npos);
}

TEST(ContentSecurityPolicy, NoEvalAndNoWildcardHostsByDefault) {
    // The quotes are part of the search: 'wasm-unsafe-eval' contains unsafe-eval without a quote
    // directly before it, so it does not match.
    const std::string p = content_security_policy();
    // Scripts may compile WebAssembly but never evaluate text.
    EXPECT_EQ(p.find("'unsafe-eval'"), std::string::npos) << p;
    EXPECT_NE(p.find("'wasm-unsafe-eval'"), std::string::npos) << p;
    // Every default host is one named host.
    EXPECT_EQ(p.find('*'), std::string::npos) << p;
    EXPECT_NE(p.find(" https://tile.openstreetmap.org"), std::string::npos) << p;
}

TEST(ContentSecurityPolicy, PageSourcesAddSelfWhenMissing) {
    // A nonce goes to its own directive together with 'self' if that is not listed yet. Where the
    // directive is absent, as style-src is in the second case, it is added at the end.
    EXPECT_EQ(policy_for_page("default-src 'none'; script-src https://x.test", {"7"}, {}, {}),
              "default-src 'none'; script-src https://x.test 'self' 'nonce-7'");
    EXPECT_EQ(policy_for_page("default-src 'none'", {}, {"9"}, {}), "default-src 'none'; style-src 'self' 'nonce-9'");
}

}  // namespace
}  // namespace kestrium
