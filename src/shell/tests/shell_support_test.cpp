#include "shell/download_names.h"
#include "shell/init_script.h"
#include "shell/navigation_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrium::shell {
namespace {

TEST(DownloadNames, KeepsOnlyACleanBaseName) {
    struct Case { std::string suggested, expected; };
    const Case cases[] = {
        {"cdr_export_2026-01-02.csv", "cdr_export_2026-01-02.csv"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\report.pdf", "report.pdf"},
        {".bashrc", "bashrc"},
        {"...hidden.kml", "hidden.kml"},
        {"tab\there\nnew\x7f.json", "tabherenew.json"},
        {"", "download"},
        {"/", "download"},
        {"..", "download"},
        {"  spaced name .csv  ", "spaced name .csv"},
        {"\xE0\xA6\x95\xE0\xA6\xB2.csv", "\xE0\xA6\x95\xE0\xA6\xB2.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitized_download_name(c.suggested), c.expected) << c.suggested;

    // At most 200 bytes, the extension kept, no multi-byte character split.
    std::string bengali;
    for (int i = 0; i < 80; ++i) bengali += "\xE0\xA6\x95";  // 240 bytes
    std::string cut = sanitized_download_name(bengali + ".xlsx");
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.substr(cut.size() - 5), ".xlsx");
    EXPECT_EQ((cut.size() - 5) % 3, 0u);
}

TEST(DownloadNames, NeverOverwritesAndCountsUp) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrium-downloads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) {
        auto p = reserve_download_path(dir / "sub", "report.csv");
        ASSERT_TRUE(p);
        got.push_back(p->filename().string());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"report.csv", "report (1).csv", "report (2).csv", "report (3).csv"}));
    auto plain = reserve_download_path(dir / "sub", "README");
    auto again = reserve_download_path(dir / "sub", "README");
    EXPECT_EQ(plain->filename(), "README");
    EXPECT_EQ(again->filename(), "README (1)");
    std::filesystem::remove_all(dir);
}

TEST(ExternalLinks, OnlyMailTelephoneAndHttp) {
    for (const char* ok : {"mailto:a@b.test", "tel:+8801700000000", "https://example.com/x", "HTTPS://EXAMPLE.COM",
                           "http://example.com", "https://example.com/people/a@b", "https://example.com/?who=a@b",
                           "mailto:help@vantrel.example?subject=Help&body=Line%0Atwo"}) {
        EXPECT_TRUE(external_link_allowed(ok)) << ok;
    }
    for (const char* no : {"http:example.com", "file:///etc/passwd", "javascript:alert(1)", "kestrium://app/x",
                           "data:text/html,x", "https:relative", "ftp://x", "", "mailto",
                           "https://service@evil.example/", "http://user:pass@evil.example/x",
                           "https://evil.example\\@kestrium.vantrel.com/", "mailto:a@b.example?attach=/etc/passwd",
                           "mailto:a@b.example&body=x", "mailto:a@b.example?subject=x&attachment=y",
                           "mailto:a@b.example?subject=x&subject=y", "mailto:a@b.example?cc=c@d.example"}) {
        EXPECT_FALSE(external_link_allowed(no)) << no;
    }
}

TEST(Navigation, TheWindowStaysOnTheApplicationOrigin) {
    for (const char* ok : {"kestrium://app", "kestrium://app/index.html", "kestrium://app?x", "kestrium://app#y",
                           "about:blank", "about:srcdoc", "blob:kestrium://app/6c1f", "data:text/csv,a"}) {
        EXPECT_TRUE(navigation_allowed(ok)) << ok;
    }
    for (const char* no : {"http://example.com/", "https://example.com/", "kestrium://app.evil.test/",
                           "kestrium://apps/", "file:///etc/passwd", "blob:https://evil.test/1", "ftp://x", "",
                           "KESTRIUM://APP/"}) {
        EXPECT_FALSE(navigation_allowed(no)) << no;
    }
    EXPECT_TRUE(is_application_uri("kestrium://app/x"));
    EXPECT_FALSE(is_application_uri("data:text/html,x"));
    EXPECT_FALSE(is_application_uri("blob:kestrium://app/1"));
}

TEST(InitScript, TheKeyLivesOnlyInTheBridgeWorld) {
    std::string page = init_script("Kestrium", "com.vantrel.kestrium", "crash");
    std::string bridge = bridge_script("abcdefghij0123456789");
    EXPECT_EQ(page.find("abcdefghij0123456789"), std::string::npos);
    EXPECT_EQ(page.find("messageHandlers"), std::string::npos);
    EXPECT_NE(page.find("startReason: \"crash\""), std::string::npos);
    EXPECT_NE(bridge.find("\"abcdefghij0123456789\""), std::string::npos);
    EXPECT_NE(bridge.find("\"__frameOrigin\""), std::string::npos);
    for (const std::string* s : {&page, &bridge}) {
        EXPECT_NE(s->find("\"kestrium://app\""), std::string::npos);
        EXPECT_EQ(s->find('@'), std::string::npos);  // every placeholder filled
    }
    EXPECT_EQ(reply_script(42, "\"1.0.2\""),
              "(() => { const f = window._42; if (typeof f === 'function') f(\"1.0.2\"); })();");
}

TEST(InitScript, GeocoderAddressIsTheFirstPolicyEntryUnlessAPattern) {
    EXPECT_EQ(geocoder_address("https://nominatim.openstreetmap.org"), "https://nominatim.openstreetmap.org");
    EXPECT_EQ(geocoder_address("  http://127.0.0.1:8790 https://other.test"), "http://127.0.0.1:8790");
    EXPECT_EQ(geocoder_address(""), "");
    EXPECT_EQ(geocoder_address("   "), "");
    EXPECT_EQ(geocoder_address("https://*.openstreetmap.org"), "");
    EXPECT_EQ(geocoder_address("nominatim.openstreetmap.org"), "");
    EXPECT_NE(init_script("Kestrium", "com.vantrel.kestrium", "start").find("geocoderUrl: "), std::string::npos);
}

}  // namespace
}  // namespace kestrium::shell
