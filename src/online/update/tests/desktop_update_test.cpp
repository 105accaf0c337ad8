// The real executable under an X display: the start-up check finds a newer
// version on a loopback service, the native box is answered "Yes", the
// signed package is installed, its installer runs with "/S" and "/R" and
// the host exits with status 0. Run by ctest under xvfb-run.
#include "online/update/tests/loopback_server.h"
#include "online/update/tests/test_package.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace kestrium::update::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Collects what the shell command prints to standard output. A failed popen gives an empty string,
// the same as a command that prints nothing, so the polling loop below treats both as "no window
// yet". The trailing newline is kept, so the caller has to trim it.
std::string run_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

TEST(DesktopUpdate, RealHostInstallsASignedPackageAndExitsZero) {
    const char* exe = std::getenv("KESTRIUM_EXE");
    // The null test has to come first, since fs::exists would otherwise build a path from a null
    // pointer.
    if (!exe || !fs::exists(exe)) GTEST_SKIP() << "KESTRIUM_EXE not built";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (!have("xdotool")) GTEST_SKIP() << "xdotool not installed";

    ScratchDir tmp;
    KeyPair key = make_key_pair();
    fs::path marker = tmp.path() / "marker.txt";
    // The same bytes are signed and served, so any change to the archive has to be made before
    // sign() is called.
    Bytes zip = make_zip({{"readme.txt", "2.0.0"}, marker_installer("Kestrium-Setup.exe", marker)});
    LoopbackServer server;
    server.answer("/releases/kestrium-2.0.0.zip", {200, std::string(zip.begin(), zip.end())});
    server.answer("/api/check-update.php",
                  {200,
                   Json{{"version", "2.0.0"},
                        {"notes", "Faster maps"},
                        {"pub_date", "2026-12-01T00:00:00Z"},
                        {"url", server.url("/releases/kestrium-2.0.0.zip")},
                        {"signature", sign(key, zip)}}
                       .dump(),
                   "application/json"});

    fs::path home = tmp.path() / "home", work_tmp = tmp.path() / "tmp";
    fs::create_directories(home);
    fs::create_directories(work_tmp);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // Inherited copies are dropped so the child doesn't get two entries for one name. Clearing
        // v also ends the matching, as an empty string starts with none of the later prefixes, and
        // the test below then skips it.
        for (const char* drop : {"HOME=", "TMPDIR=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=",
                                 "KESTRIUM_SERVICE_URL=", "KESTRIUM_UPDATE_PUBKEY="})
            if (v.starts_with(drop)) v.clear();
        if (!v.empty()) env_text.push_back(v);
    }
    env_text.push_back("HOME=" + home.string());
    env_text.push_back("TMPDIR=" + work_tmp.string());
    env_text.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env_text.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env_text.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env_text.push_back("KESTRIUM_SERVICE_URL=" + server.url("/api"));
    env_text.push_back("KESTRIUM_UPDATE_PUBKEY=" + key.public_key);
    std::vector<char*> envp;
    // The pointers refer into the strings of env_text, so every push_back to it has to come before
    // this loop: growth could move the strings and leave envp dangling.
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe_path = exe;
    char* argv[] = {exe_path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
    // A failed ASSERT returns from the test at once, so the destructor kills and reaps a host that
    // is still running. After waitpid has collected the child, done must be set, because its pid
    // may then belong to another process.
    struct Reaper {
        pid_t pid;
        bool done = false;
        ~Reaper() {
            if (!done) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    // The native box of the start-up check.
    std::string window;
    // Up to 600 rounds with a 100 ms pause give the window at least 60 seconds to appear.
    for (int i = 0; i < 600 && window.empty(); ++i) {
        window = run_output("xdotool search --name 'A new version of Kestrium is available' 2>/dev/null | head -1");
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "the update dialog never appeared";
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    // The id was trimmed because a newline inside it would end the shell command before "key
    // alt+y". With --sync xdotool waits for the focus to change, so the key press reaches the box.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " key alt+y").c_str()), 0);

    int status = -1;
    bool exited = false;
    for (int i = 0; i < 600 && !exited; ++i) {
        // With WNOHANG waitpid returns 0 while the child runs. Only a return equal to pid means
        // that it has ended and that status is filled in.
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    reaper.done = exited;
    ASSERT_TRUE(exited) << "the host did not end after starting the installer";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The installer is a process of its own and may still be writing when the host has gone, so
    // the marker is polled for.
    ASSERT_TRUE(wait_for_file(marker));
    auto lines = read_lines(marker);
    // The script writes its own path, one line for each argument and its working directory: 1 + 2
    // + 1 lines.
    ASSERT_EQ(lines.size(), 4u);
    // The working directory: this attempt's private folder under the temporary folder.
    const fs::path work = lines[3];
    EXPECT_EQ(work.parent_path(), work_tmp);
    EXPECT_TRUE(work.filename().string().starts_with("vantrel_update.")) << work;
    EXPECT_EQ(lines[0], (work / "extract" / "Kestrium-Setup.exe").string());
    EXPECT_EQ(lines[1], "/S");
    EXPECT_EQ(lines[2], "/R");
    EXPECT_FALSE(fs::exists(work / "update.zip"));
}

}  // namespace
}  // namespace kestrium::update::testing
