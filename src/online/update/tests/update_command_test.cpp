// download_and_install_update through the host's real dispatcher and table.
#include "main/dispatcher.h"

#include "online/update/tests/loopback_server.h"
#include "online/update/tests/test_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace kestrium::update::testing {
namespace {

namespace fs = std::filesystem;
// The Dispatcher gets this key and call() writes the same one into each message, so the two match.
constexpr const char* kKey = "0123456789abcdefghij";

// Member order matters here: marker is built from tmp, so tmp must stay declared above it. The
// server is only a reference to what process_server() returns, so the fixture does not own it.
class UpdateCommandTest : public ::testing::Test {
protected:
    ScratchDir tmp;
    LoopbackServer& server = process_server();
    fs::path marker = tmp.path() / "marker.txt";
    std::mutex mutex;
    std::vector<int> exits;
    std::vector<std::pair<std::uint32_t, Json>> replies;
    std::string old_tmpdir;

    void SetUp() override {
        // The command works under the system temporary directory.
        if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
        // tmp was created with the members, before this runs, so it still lies under the former
        // temporary directory. Work folders made from here on land inside it.
        setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty old_tmpdir stands for a variable that was not set. The members, tmp among them,
        // are destroyed only after this has run.
        if (old_tmpdir.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", old_tmpdir.c_str(), 1);
    }

    // Sends one command message through a fresh Dispatcher. The spawn function it is given runs a
    // task at once on the calling thread, which is why the tests can read exits and replies as
    // soon as call() returns.
    void call(const Json& args) {
        HostServices host;
        // Recording the status in place of exiting keeps the test program alive and lets a test
        // check that the command asked to end.
        host.exit_process = [this](int status) {
            std::lock_guard lock(mutex);
            exits.push_back(status);
        };
        host.emit_event = [](const std::string&, const Json&) {};
        Dispatcher d(kKey, command_table(), [](std::function<void()> f) { f(); }, host);
        Json m = args;
        m["cmd"] = "download_and_install_update";
        // The reply function receives one of these two ids as fn, so a failed command shows up in
        // replies with 2.
        m["callback"] = 1;
        m["error"] = 2;
        m[std::string(kInvokeKeyMember)] = kKey;
        m[std::string(kFrameOriginMember)] = "kestrium://app";
        d.dispatch(m.dump(), [this](std::uint32_t fn, const Json& v) {
            std::lock_guard lock(mutex);
            replies.emplace_back(fn, v);
        });
    }

    // Returns the very bytes it serves, because a test has to sign exactly what the command will
    // download.
    Bytes serve_package() {
        Bytes zip = make_zip({{"notes.txt", "n"}, marker_installer("kestrium-setup.exe", marker)});
        server.answer("/releases/kestrium-2.0.0.zip", {200, std::string(zip.begin(), zip.end())});
        return zip;
    }
};

TEST_F(UpdateCommandTest, SignedPackageStartsTheInstallerAndEndsTheProcess) {
    Bytes zip = serve_package();
    call({{"updateUrl", server.url("/releases/kestrium-2.0.0.zip")}, {"signature", sign(process_key(), zip)}});
    EXPECT_TRUE(replies.empty());  // the process is ending: no answer
    EXPECT_EQ(exits, std::vector<int>{0});
    // The installer is a process of its own and may still be running when call() returns.
    ASSERT_TRUE(wait_for_file(marker));
    auto lines = read_lines(marker);
    ASSERT_EQ(lines.size(), 4u);
    // The working directory: this attempt's private folder under the temporary folder.
    const fs::path work = lines[3];
    EXPECT_EQ(work.parent_path(), tmp.path());
    EXPECT_TRUE(work.filename().string().starts_with("vantrel_update.")) << work;
    EXPECT_EQ(lines[0], (work / "extract" / "kestrium-setup.exe").string());
    EXPECT_EQ(lines[1], "/S");
    EXPECT_EQ(lines[2], "/R");
}

TEST_F(UpdateCommandTest, FailuresAnswerTheErrorText) {
    Bytes zip = serve_package();
    KeyPair stranger = make_key_pair();
    // Rows that serve the real package and sign it with the right key can fail only on the
    // version.
    struct Case {
        Json args;
        std::string expected_prefix;
    } cases[] = {
        {{{"updateUrl", server.url("/releases/kestrium-2.0.0.zip")}, {"signature", ""}}, "Invalid package signature: "},
        {{{"updateUrl", server.url("/releases/kestrium-2.0.0.zip")}, {"signature", sign(stranger, zip)}},
         "Invalid package signature: "},
        // Signed as 2.0.0 (the default comment), offered by the page as 9.9.9.
        {{{"updateUrl", server.url("/releases/kestrium-2.0.0.zip")}, {"signature", sign(process_key(), zip)}, {"version", "9.9.9"}},
         "Refused update package: it is signed as 2.0.0, not as the offered 9.9.9."},
        {{{"updateUrl", server.url("/releases/kestrium-2.0.0.zip")},
          {"signature", sign(process_key(), zip, true, "kestrium 0.9.0")}},
         "Refused update package: it is signed as 0.9.0, not newer than the running 1.0.2."},
        {{{"updateUrl", "ftp://127.0.0.1/x.zip"}, {"signature", "s"}}, "Invalid update URL."},
        {{{"updateUrl", server.url("/x.zip")}},
         "invalid args `signature` for command `download_and_install_update`: "
         "command download_and_install_update missing required key signature"},
    };
    for (const auto& c : cases) {
        // Replies pile up across calls, and the count below is meant per case.
        replies.clear();
        call(c.args);
        ASSERT_EQ(replies.size(), 1u) << c.args.dump();
        EXPECT_EQ(replies[0].first, 2u);
        EXPECT_TRUE(replies[0].second.get<std::string>().starts_with(c.expected_prefix)) << replies[0].second;
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace kestrium::update::testing
