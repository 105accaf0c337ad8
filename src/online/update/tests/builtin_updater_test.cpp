/*
 * Runs the updater against a loopback HTTP server and a fake host that records events, questions
 * and exits instead of acting on them. Most tests set the server's answers, call a start-up or
 * page function directly, and then compare what was recorded; the marker file shows whether an
 * offered installer really ran. Further tests cover overlapping installs and the version order the
 * updater depends on.
 */
#include "online/update/builtin_updater.h"

#include "online/update/tests/loopback_server.h"
#include "online/update/semver.h"
#include "online/update/tests/test_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrium::update::testing {
namespace {

namespace fs = std::filesystem;

// What the fake host was asked to do, in call order. answer is the reply ask_yes_no gives, so a
// test sets it before the check.
struct Recorded {
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::pair<std::string, std::string>> questions;
    std::vector<int> exits;
    bool answer = false;
};

// The callbacks keep a reference to r, which must outlive the returned host. exit_process returns
// here, so code after it runs on and the test can go on to inspect the result.
HostServices fake_host(Recorded& r) {
    HostServices h;
    h.emit_event = [&r](const std::string& e, const Json& p) {
        std::lock_guard lock(r.mutex);
        r.events.emplace_back(e, p);
    };
    h.exit_process = [&r](int status) {
        std::lock_guard lock(r.mutex);
        r.exits.push_back(status);
    };
    h.ask_yes_no = [&r](const std::string& title, const std::string& text) {
        std::lock_guard lock(r.mutex);
        r.questions.emplace_back(title, text);
        return r.answer;
    };
    return h;
}

// Members are initialised in the order written: host needs rec, and marker needs tmp.
class BuiltinUpdaterTest : public ::testing::Test {
protected:
    KeyPair key = make_key_pair();
    ScratchDir tmp;
    LoopbackServer server;
    Recorded rec;
    HostServices host = fake_host(rec);
    fs::path marker = tmp.path() / "marker.txt";

    // Built anew for each call from the same fixture state, so repeated calls give equal settings
    // and a test can change its copy freely. Downloads go to the scratch directory, where tests
    // can look for leftovers.
    UpdaterConfig config() {
        UpdaterConfig c;
        c.service_base_url = server.url("/api");
        c.product_name = "Kestrium";
        c.current_version = "1.0.2";
        c.target = "linux";
        c.arch = "x86_64";
        c.install.public_key = key.public_key;
        c.install.temp_dir = tmp.path();
        c.install.service_url = c.service_base_url;
        c.install.running_version = c.current_version;
        return c;
    }

    // The service offers `version`, with a signed marker package behind it.
    // The package is signed as `signed_as` (default: the offered version).
    void offer(const std::string& version, const std::string& notes = "Fixes", std::string signed_as = "") {
        if (signed_as.empty()) signed_as = version;
        // The bytes signed below are the same ones the server hands out, so a test that wants a
        // bad package replaces the answer for /pkg.zip afterwards.
        Bytes zip = make_zip({marker_installer("Kestrium-setup.exe", marker)});
        server.answer("/pkg.zip", {200, std::string(zip.begin(), zip.end())});
        // The trusted comment carries the version the package was signed as, for example "kestrium
        // 1.1.0". A different signed_as makes it disagree with the manifest's version.
        Json manifest = {{"version", version},
                         {"notes", notes},
                         {"pub_date", "2026-12-01T00:00:00Z"},
                         {"url", server.url("/pkg.zip")},
                         {"signature", sign(key, zip, true, "kestrium " + signed_as)}};
        server.answer("/api/check-update.php", {200, manifest.dump(), "application/json"});
    }
};

TEST_F(BuiltinUpdaterTest, AsksForThisBuildsPlatform) {
    server.answer("/api/check-update.php", {204, ""});
    // The result is ignored; this call matters for the request it leaves in the server's log.
    check_for_update(config());
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/api/check-update.php?version=1.0.2&target=linux&arch=x86_64"});
    // A base ending in a slash must not give a double slash, and the space in the version must
    // arrive as %20.
    UpdaterConfig c = config();
    c.service_base_url += "/";
    c.current_version = "1.0 beta";
    EXPECT_EQ(update_check_url(c), server.url("/api/check-update.php?version=1.0%20beta&target=linux&arch=x86_64"));
}

TEST_F(BuiltinUpdaterTest, StartupCheckOffersANewerVersionInTheDialog) {
    // The notes contain both kinds of quote, and the expected text below has neither: "It's
    // \"faster\" now" is shown as "Its faster now".
    offer("1.1.0", "It's \"faster\" now");
    rec.answer = false;
    run_startup_update_check(host, config());
    ASSERT_EQ(rec.questions.size(), 1u);
    // The space at the end of the title is part of the expected text.
    EXPECT_EQ(rec.questions[0].first, "A new version of Kestrium is available! ");
    EXPECT_EQ(rec.questions[0].second,
              "Kestrium 1.1.0 is now available -- you have 1.0.2.\n\nWould you like to install it now?\n\n"
              "Release Notes:\nIts faster now");
    // "No" leaves everything as it was: no event, no download, no exit.
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(rec.exits.empty());
    // tmp is the temp_dir given to the installer, so an entry with this prefix would mean that an
    // install had begun despite the "no".
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("vantrel_update")) << e.path();
}

TEST_F(BuiltinUpdaterTest, StartupCheckInstallsOnYesAndEndsTheProcess) {
    offer("2.0.0");
    rec.answer = true;
    run_startup_update_check(host, config());
    EXPECT_EQ(rec.exits, std::vector<int>{0});
    // The installer runs as a process of its own and may write the marker after the call has
    // returned, so the test waits for the file before reading it.
    ASSERT_TRUE(wait_for_file(marker));
    auto lines = read_lines(marker);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "/S");
    EXPECT_EQ(lines[2], "/R");
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(BuiltinUpdaterTest, StartupCheckReportsAnInstallFailureToThePage) {
    offer("2.0.0");
    // Takes the place of the zip while the manifest still carries the zip's signature, so
    // verification fails. Only the start of the error is compared, as the rest is the verifier's
    // own reason.
    server.answer("/pkg.zip", {200, "tampered"});
    rec.answer = true;
    run_startup_update_check(host, config());
    EXPECT_TRUE(rec.exits.empty());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].first, kUpdateStatusEvent);
    EXPECT_EQ(rec.events[0].second["status"], "ERROR");
    EXPECT_TRUE(rec.events[0].second["error"].get<std::string>().starts_with("Invalid package signature: "));
    EXPECT_FALSE(fs::exists(marker));
}

// A signed older release offered under a newer number is not installed,
// from the start-up box or from the page's install request.
TEST_F(BuiltinUpdaterTest, AnOldReleaseOfferedAsNewIsRefused) {
    // 9.9.9 is newer than 1.0.2, so the offer passes the version check; the mismatch with the
    // signed 0.9.0 can show up only once the package has been fetched.
    offer("9.9.9", "Fixes", "0.9.0");
    rec.answer = true;
    run_startup_update_check(host, config());
    // The page's install acts on what the page's check remembered, so this call has to come first.
    run_page_update_check(host, config());
    // Drops the start-up failure and the update-available event, leaving just the install's answer
    // to count.
    rec.events.clear();
    run_page_update_install(host, config());
    EXPECT_TRUE(rec.exits.empty());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].second["status"], "ERROR");
    EXPECT_EQ(rec.events[0].second["error"],
              "Refused update package: it is signed as 0.9.0, not as the offered 9.9.9.");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(BuiltinUpdaterTest, StartupCheckQuietCases) {
    struct Case {
        const char* what;
        // In the streamed row the body is 1048577 spaces and "{}", which is valid JSON, so its
        // size is what gets it refused. The other large row would fail for its missing URL if it
        // were read, and the expected error text tells the two causes apart.
        Answer answer;
        Json event;  // null: nothing at all
    } cases[] = {
        {"same version", {200, R"({"version":"1.0.2","notes":"","url":"http://x/p.zip","signature":""})", "application/json"}, nullptr},
        {"older version", {200, R"({"version":"v0.9.0","url":"http://x/p.zip"})", "application/json"}, nullptr},
        {"pre-release of this version", {200, R"({"version":"1.0.2-rc.1","url":"http://x/p.zip"})", "application/json"}, nullptr},
        {"204", {204, ""}, {{"status", "ERROR"}, {"error", "No updates available"}}},
        {"500", {500, "<html>oops</html>", "text/html"},
         {{"status", "ERROR"}, {"error", "Update check failed: the update service answered HTTP 500"}}},
        {"not JSON", {200, "<html>", "text/html"},
         {{"status", "ERROR"}, {"error", "Update check failed: the update service's answer is not a JSON object"}}},
        {"no version", {200, R"({"url":"http://x/p.zip"})", "application/json"},
         {{"status", "ERROR"}, {"error", "Update check failed: the update service's answer has no valid version"}}},
        {"newer without url", {200, R"({"version":"1.1.0"})", "application/json"},
         {{"status", "ERROR"}, {"error", "Update check failed: the update service's answer has no package URL"}}},
        // The answer is held in memory: one past the bound is refused whether declared or streamed.
        {"answer over the bound", {200, R"({"version":"1.1.0","notes":")" + std::string(kMaxCheckAnswerBytes, 'n') + "\"}", "application/json"},
         {{"status", "ERROR"}, {"error", "Update check failed: the answer is larger than the limit of 1048576 bytes"}}},
        {"streamed answer over the bound", {200, std::string(kMaxCheckAnswerBytes + 1, ' ') + "{}", "application/json", 0, true},
         {{"status", "ERROR"}, {"error", "Update check failed: the answer is larger than the limit of 1048576 bytes"}}},
    };
    for (const auto& c : cases) {
        // rec is shared by all rows, so the events of the row before are dropped. questions is
        // left alone, since no row may add to it.
        rec.events.clear();
        server.answer("/api/check-update.php", c.answer);
        run_startup_update_check(host, config());
        EXPECT_TRUE(rec.questions.empty()) << c.what;
        if (c.event.is_null()) {
            EXPECT_TRUE(rec.events.empty()) << c.what;
        } else {
            // ASSERT leaves the test at once, which keeps events[0] below from being read in an
            // empty vector.
            ASSERT_EQ(rec.events.size(), 1u) << c.what;
            EXPECT_EQ(rec.events[0].first, kUpdateStatusEvent) << c.what;
            EXPECT_EQ(rec.events[0].second, c.event) << c.what;
        }
    }
}

TEST_F(BuiltinUpdaterTest, UnreachableServiceGivesOnlyAnErrorStatus) {
    UpdaterConfig c = config();
    {
        // The server exists only inside this block, so c ends up with a well-formed URL on which
        // nothing listens any more.
        LoopbackServer gone;
        c.service_base_url = gone.url("/api");
    }
    run_startup_update_check(host, c);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].second["status"], "ERROR");
    // What follows the prefix comes from libcurl and may differ between systems, so it is not
    // compared.
    EXPECT_TRUE(rec.events[0].second["error"].get<std::string>().starts_with("Update check failed: "));
    EXPECT_TRUE(rec.questions.empty());
}

// Each answer must give exactly one event and no box. The payload renames manifest fields:
// pub_date becomes date and notes becomes body. Payloads are compared whole, so sending the URL or
// signature to the page as well would fail the first row.
TEST_F(BuiltinUpdaterTest, PageCheckAnswersWithEventsOnly) {
    struct Case {
        const char* what;
        Answer answer;
        std::string event;
        Json payload;
    } cases[] = {
        {"newer", {200, R"({"version":"1.2.0","notes":"N","pub_date":"2026-12-01","url":"http://x/p.zip","signature":"s"})", "application/json"},
         kUpdateAvailableEvent, {{"version", "1.2.0"}, {"date", "2026-12-01"}, {"body", "N"}}},
        {"same", {200, R"({"version":"1.0.2","url":"http://x/p.zip"})", "application/json"}, kUpdateStatusEvent, {{"status", "UPTODATE"}}},
        {"204", {204, ""}, kUpdateStatusEvent, {{"status", "UPTODATE"}}},
        {"500", {500, "x", "text/plain"}, kUpdateStatusEvent,
         {{"status", "ERROR"}, {"error", "Update check failed: the update service answered HTTP 500"}}},
    };
    for (const auto& c : cases) {
        rec.events.clear();
        server.answer("/api/check-update.php", c.answer);
        run_page_update_check(host, config());
        ASSERT_EQ(rec.events.size(), 1u) << c.what;
        EXPECT_EQ(rec.events[0].first, c.event) << c.what;
        EXPECT_EQ(rec.events[0].second, c.payload) << c.what;
    }
    EXPECT_TRUE(rec.questions.empty());
}

TEST_F(BuiltinUpdaterTest, PageInstallUsesWhatThePageCheckFound) {
    offer("3.0.0");
    // The install call below is given no URL or version; it relies on the update this check
    // remembered.
    run_page_update_check(host, config());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].first, kUpdateAvailableEvent);
    run_page_update_install(host, config());
    EXPECT_EQ(rec.exits, std::vector<int>{0});
    EXPECT_TRUE(wait_for_file(marker));
    EXPECT_TRUE(rec.questions.empty());
}

// Two installs at once (the start-up box and the header button) share one
// working folder; the second waits until the first has finished.
TEST_F(BuiltinUpdaterTest, InstallsRunOneAtATime) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    // The 300 delays the answer so that the first download is still under way when the second
    // install starts.
    server.answer("/slow.zip", {200, std::string(zip.begin(), zip.end()), "application/zip", 300});
    // Guards seq, which is filled while two installs run on threads of their own.
    std::mutex seq_mutex;
    std::vector<std::string> seq;
    server.on_request = [&](const std::string&) {
        std::lock_guard lock(seq_mutex);
        seq.push_back("download");
    };
    HostServices h;
    h.exit_process = [&](int) {
        std::lock_guard lock(seq_mutex);
        seq.push_back("exit");
    };
    // An empty result is the success case here, because the fake exit_process returns.
    auto run = [&] { EXPECT_EQ(install_and_exit(server.url("/slow.zip"), sign(key, zip), h, config().install), ""); };
    std::thread first(run);
    // Gives the first install time to get going, so that the two overlap. The expected sequence is
    // the same whichever goes first, as both add the same words.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread second(run);
    first.join();
    second.join();
    // Read without the lock because both threads have been joined. Overlapping installs would show
    // up as two downloads in a row.
    EXPECT_EQ(seq, (std::vector<std::string>{"download", "exit", "download", "exit"}));
}

// Each pair isolates a rule: 2.0.0 against 10.0.0 and beta.2 against beta.11 fail if numbers are
// compared as text, and rc.1 against 1 checks that words rank above numbers.
TEST(SemVer, Order) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.0.2", "1.0.2", 0},        {"1.0.3", "1.0.2", 1},       {"1.1.0", "1.0.99", 1},
        {"2.0.0", "10.0.0", -1},      {"v1.0.2", "1.0.2", 0},      {"1.0.2+build.5", "1.0.2", 0},
        {"1.0.2-rc.1", "1.0.2", -1},  {"1.0.2-alpha", "1.0.2-alpha.1", -1},
        {"1.0.2-alpha.beta", "1.0.2-beta", -1}, {"1.0.2-beta.2", "1.0.2-beta.11", -1},
        {"1.0.2-rc.1", "1.0.2-1", 1},
    };
    for (const auto& c : cases) {
        auto a = parse_semver(c.a), b = parse_semver(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        int r = compare_semver(*a, *b);
        // Reduces r to -1, 0 or 1, since the header promises only its sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // Covers too few and too many numbers, leading zeros in the core and in a pre-release, a
    // letter in place of a number, an empty pre-release and an empty middle part.
    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01", "1..0"})
        EXPECT_FALSE(parse_semver(bad)) << bad;
}

}  // namespace
}  // namespace kestrium::update::testing
