/*
 * Runs the update installer end to end against a loopback server, then tests its steps alone:
 * reading the signed version, unpacking, collecting and ranking installers. An install test builds
 * a zip, serves it, signs it and hands address, signature and options to install_update_package,
 * which yields either a started installer or an error text. Two traces on disk tell what happened:
 * the marker file appears only if the packaged script ran, and the private work folders show what
 * was left behind. Tests that look into the work folder need exactly one to exist, so those that
 * install repeatedly delete it between rounds.
 */
#include "online/update/update_package.h"

#include "online/update/tests/loopback_server.h"
#include "online/update/tests/test_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace kestrium::update::testing {
namespace {

namespace fs = std::filesystem;

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison in
// the test and does not throw.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One test package served on loopback, installed into a scratch temp folder.
class InstallTest : public ::testing::Test {
protected:
    // Each test gets its own pair: options() passes on the public half and install() signs with
    // the secret half.
    KeyPair key = make_key_pair();
    ScratchDir tmp;
    LoopbackServer server;
    // The marker lies beside the work folders and not in one, so it outlives their removal. It is
    // built from tmp, which must stay declared before it.
    fs::path marker = tmp.path() / "marker.txt";

    // Defaults under which a good package installs: the service address has the host and port of
    // the package server, and the running 1.0.2 is older than the 2.0.0 named by the default
    // comment of sign(). Tests change one field at a time from here.
    InstallOptions options() const {
        InstallOptions o;
        o.public_key = key.public_key;
        o.temp_dir = tmp.path();
        o.service_url = server.url("/api");
        o.running_version = "1.0.2";
        return o;
    }
    // This attempt's private working folders (vantrel_update.XXXXXX) under the scratch temp folder.
    std::vector<fs::path> work_dirs() const {
        std::vector<fs::path> out;
        // The dot in the prefix matters: some tests create a plain "vantrel_update" folder, which
        // must not be counted as a work folder.
        for (const auto& e : fs::directory_iterator(tmp.path()))
            if (e.path().filename().string().starts_with("vantrel_update.")) out.push_back(e.path());
        return out;
    }
    // Expects exactly one work folder. EXPECT is used because ASSERT cannot return from a function
    // with a result; the made-up path then lets the test go on without indexing an empty vector.
    fs::path work() const {
        auto dirs = work_dirs();
        EXPECT_EQ(dirs.size(), 1u);
        return dirs.empty() ? tmp.path() / "no-work-dir" : dirs[0];
    }

    // Serves `zip` at /pkg.zip and installs it with its own good signature.
    std::variant<InstallerStarted, std::string> install(const Bytes& zip) {
        // Serving and signing use the same bytes, so a failure seen through this helper comes from
        // a step after the signature check.
        server.answer("/pkg.zip", {200, as_string(zip)});
        return install_update_package(server.url("/pkg.zip"), sign(key, zip), options());
    }

    // Folds both outcomes into one string, so that a table of cases can compare them: an error
    // text stays as it is, a success becomes "started " plus the installer path.
    std::string error_of(const std::variant<InstallerStarted, std::string>& r) {
        if (auto* started = std::get_if<InstallerStarted>(&r)) {
            // Waits for the script first, so it is not left running while the test checks or
            // deletes its folder.
            wait_for_exit(started->pid);
            return "started " + started->installer.string();
        }
        return std::get<std::string>(r);
    }
};

TEST_F(InstallTest, StartsTheInstallerWithSilentAndRestartArgumentsAndCleansUp) {
    // The fixed folder of older versions, prepared by anyone: never looked at.
    fs::create_directories(tmp.path() / "vantrel_update" / "extract" / "old");
    { std::ofstream(tmp.path() / "vantrel_update" / "extract" / "old" / "stale.exe") << "x"; }

    // The installer sits below the top level, after an explicit folder entry (mode 040755, name
    // ending in a slash), so it has to be found by walking the tree.
    Bytes zip = make_zip({
        {"readme.txt", "hello", Method::Deflate},
        {"bin/", "", Method::Store, 040755},
        marker_installer("bin/Vantrel-Setup.exe", marker),
    });
    auto r = install(zip);
    // The text after << is evaluated only when the check fails, and then the variant does hold the
    // error string.
    ASSERT_TRUE(std::holds_alternative<InstallerStarted>(r)) << std::get<std::string>(r);
    auto started = std::get<InstallerStarted>(r);
    EXPECT_EQ(started.installer, work() / "extract" / "bin" / "Vantrel-Setup.exe");
    ASSERT_TRUE(wait_for_exit(started.pid));
    ASSERT_TRUE(wait_for_file(marker));
    auto lines = read_lines(marker);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (work() / "extract" / "bin" / "Vantrel-Setup.exe").string());
    EXPECT_EQ(lines[1], "/S");
    EXPECT_EQ(lines[2], "/R");
    EXPECT_EQ(lines[3], work().string());  // working directory: the parent of extract

    // On success the archive is deleted while the extracted tree stays, because the installer was
    // started from there.
    EXPECT_FALSE(fs::exists(work() / "update.zip"));
    EXPECT_EQ(file_text(work() / "extract" / "readme.txt"), "hello");
    EXPECT_FALSE(fs::exists(work() / "extract" / "old"));
    // owner_all is mode 0700: no other user may list or change the folder the installer runs from.
    EXPECT_EQ(fs::status(work()).permissions(), fs::perms::owner_all);
}

// The scheme is matched in lower case only, and surrounding white space is cut off before the
// check. A string of blanks therefore counts as empty and is refused.
TEST_F(InstallTest, UrlRules) {
    struct Case {
        std::string url;
        bool valid;
    } cases[] = {
        {"ftp://127.0.0.1/pkg.zip", false},
        {"HTTPS://127.0.0.1/pkg.zip", false},
        {"HTTP://127.0.0.1/pkg.zip", false},
        {"", false},
        {"   ", false},
        {"127.0.0.1/pkg.zip", false},
        {"  " + server.url("/missing") + " \n", true},
    };
    for (const auto& c : cases) {
        // "sig" is no valid signature, so the accepted address ends in an error too. Only the text
        // tells a refused address from a later failure.
        auto r = install_update_package(c.url, "sig", options());
        std::string text = error_of(r);
        if (c.valid) {
            EXPECT_NE(text, "Invalid update URL.") << c.url;
        } else {
            EXPECT_EQ(text, "Invalid update URL.") << c.url;
        }
    }
    // The trimmed URL was fetched.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/missing"});
}

TEST_F(InstallTest, PackagesComeOnlyFromTheServiceHost) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    server.answer("/pkg.zip", {200, as_string(zip)});
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        std::string service;
        std::string error;  // empty: fetched
    } cases[] = {
        {"http://localhost:" + port + "/pkg.zip", "http://127.0.0.1:1/api", "Invalid update URL: packages come only from 127.0.0.1:1."},
        {"http://127.0.0.1@10.0.0.1/pkg.zip", "http://127.0.0.1/api", "Invalid update URL."},
        {"http://10.0.0.1/pkg.zip", "http://10.0.0.1/api", "Invalid update URL: packages come only over https."},
        {"https://evil.example/pkg.zip", "https://kestrium.vantrel.com/api",
         "Invalid update URL: packages come only from kestrium.vantrel.com:443."},
        {"https://kestrium.vantrel.com.evil.example/pkg.zip", "https://kestrium.vantrel.com/api",
         "Invalid update URL: packages come only from kestrium.vantrel.com:443."},
        {server.url("/pkg.zip"), "", "Invalid update URL: no update service is configured."},
        // Another port of the same host is another server (any user there may listen on one).
        {server.url("/pkg.zip"), "http://127.0.0.1:1/api", "Invalid update URL: packages come only from 127.0.0.1:1."},
        {"https://kestrium.vantrel.com:8443/pkg.zip", "https://kestrium.vantrel.com/api",
         "Invalid update URL: packages come only from kestrium.vantrel.com:443."},
        {server.url("/pkg.zip"), server.url("/api"), ""},
    };
    for (const auto& c : cases) {
        InstallOptions o = options();
        o.service_url = c.service;
        // The signature is good in each row, so the address rules alone decide.
        std::string text = error_of(install_update_package(c.url, sign(key, zip), o));
        if (c.error.empty()) EXPECT_TRUE(text.starts_with("started ")) << c.url << ": " << text;
        else EXPECT_EQ(text, c.error) << c.url;
    }
    // Several refused rows point at this server as well, so a single request shows they were
    // turned down before any connection was made.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/pkg.zip"});
}

// The address rules apply again to the target of a redirect. "/moved.zip" leads to another host
// name and port and fails, while "/here.zip" stays on the same server and is followed.
TEST_F(InstallTest, RedirectsLeaveTheServiceHostNever) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    LoopbackServer elsewhere;
    elsewhere.answer("/pkg.zip", {200, as_string(zip)});
    const std::string foreign = "http://localhost:" + std::to_string(elsewhere.port()) + "/pkg.zip";
    server.redirect("/moved.zip", foreign);
    server.redirect("/here.zip", "/pkg.zip");
    server.answer("/pkg.zip", {200, as_string(zip)});
    EXPECT_EQ(error_of(install_update_package(server.url("/moved.zip"), sign(key, zip), options())),
              "Download failed: Invalid update URL: packages come only from 127.0.0.1:" + std::to_string(server.port()) + ".");
    // No request arrived, so the target was checked before it was contacted.
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(error_of(install_update_package(server.url("/here.zip"), sign(key, zip), options())).starts_with("started "));
}

TEST_F(InstallTest, DownloadFailureNamesTheCause) {
    // Allocated by hand so that it can be destroyed in mid-test. Package and service address both
    // come from it, which lets the address rules pass and leaves the connection as the step that
    // fails.
    LoopbackServer* gone = new LoopbackServer();
    std::string url = gone->url("/pkg.zip");
    InstallOptions o = options();
    o.service_url = gone->url("/api");
    delete gone;  // nothing listens there any more
    std::string text = error_of(install_update_package(url, "sig", o));
    EXPECT_TRUE(text.starts_with("Download failed: ")) << text;
    // Some cause must follow the prefix. Its wording is left open because it may differ between
    // systems.
    EXPECT_GT(text.size(), std::string("Download failed: ").size());
}

// Nothing is written or started before the signature holds.
TEST_F(InstallTest, SignatureFailuresStopBeforeAnythingIsWritten) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    server.answer("/pkg.zip", {200, as_string(zip)});
    KeyPair other = make_key_pair();
    // The last row shows that an error page is not reported as a failed download: its body goes to
    // the signature check like any other and fails there.
    struct Case {
        const char* what;
        std::string path;
        std::string signature;
    } cases[] = {
        {"empty signature", "/pkg.zip", ""},
        {"signature of other bytes", "/pkg.zip", sign(key, to_bytes("other"))},
        {"signed by another key", "/pkg.zip", sign(other, zip)},
        {"404 with an HTML page", "/nothing-here.zip", sign(key, zip)},
    };
    for (const auto& c : cases) {
        std::string text = error_of(install_update_package(server.url(c.path), c.signature, options()));
        EXPECT_TRUE(text.starts_with("Invalid package signature: ")) << c.what << ": " << text;
        // A zip message here would mean the archive was opened before its signature was checked.
        EXPECT_EQ(text.find("Invalid zip"), std::string::npos) << c.what;
        EXPECT_TRUE(work_dirs().empty()) << c.what;
        EXPECT_FALSE(fs::exists(marker)) << c.what;
    }
}

// A version counts when it stands as a word of its own or after "version:", and a leading v is
// kept. One inside a file name, as in kestrium-2.0.0.zip, does not count. Two versions in one
// comment are ambiguous and give no result, just like an empty "version:".
TEST(SignedVersion, TheTrustedCommentNamesOneVersion) {
    struct Case {
        const char* comment;
        std::optional<std::string> named;
    } cases[] = {
        {"kestrium 2.0.0", "2.0.0"},
        {"timestamp:1700000000\tfile:update.zip\tversion:2.1.0-rc.1", "2.1.0-rc.1"},
        {"Kestrium v3.0.0 release", "v3.0.0"},
        {"timestamp:1700000000\tfile:kestrium-2.0.0.zip", std::nullopt},
        {"kestrium 2.0.0 replaces 1.0.2", std::nullopt},
        {"", std::nullopt},
        {"version:", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(version_named_by(c.comment), c.named) << c.comment;
}

// A validly signed package is installed only as the newer release it was
// offered as: an old release (or one signed for no version) is refused
// before anything is written.
TEST_F(InstallTest, OnlyTheOfferedNewerSignedVersionIsInstalled) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    server.answer("/pkg.zip", {200, as_string(zip)});
    // An empty offered version drops the comparison with the offer, but the signed one must still
    // be newer than the running one. An empty running version refuses the package, since nothing
    // can be shown to be newer than it. The release 1.0.2-rc.1 ranks below 1.0.2 and so is refused
    // as older.
    struct Case {
        const char* what;
        std::string comment, offered, running;
        bool installs;
    } cases[] = {
        {"old release offered as new", "kestrium 0.9.0", "9.9.9", "1.0.2", false},
        {"the running release again", "kestrium 1.0.2", "1.0.2", "1.0.2", false},
        {"another newer release than offered", "kestrium 2.0.0", "9.9.9", "1.0.2", false},
        {"no version in the comment", "timestamp:1700000000\tfile:update.zip", "9.9.9", "1.0.2", false},
        {"older, nothing offered", "kestrium 1.0.1", "", "1.0.2", false},
        {"running version unknown", "kestrium 2.0.0", "", "", false},
        {"pre-release of the running version", "kestrium 1.0.2-rc.1", "", "1.0.2", false},
        {"the offered newer release", "kestrium 9.9.9", "9.9.9", "1.0.2", true},
        {"newer, nothing offered", "version:2.0.0", "", "1.0.2", true},
    };
    for (const auto& c : cases) {
        InstallOptions o = options();
        o.offered_version = c.offered;
        o.running_version = c.running;
        // The trusted comment is part of what gets signed, so each row needs a signature of its
        // own.
        std::string text = error_of(install_update_package(server.url("/pkg.zip"), sign(key, zip, true, c.comment), o));
        if (c.installs) {
            EXPECT_TRUE(text.starts_with("started ")) << c.what << ": " << text;
            EXPECT_TRUE(wait_for_file(marker)) << c.what;
            // Marker and work folder are removed so that the next row starts clean. The error_code
            // overloads report a problem through ec and do not throw.
            std::error_code ec;
            fs::remove(marker, ec);
            for (const auto& d : work_dirs()) fs::remove_all(d, ec);
        } else {
            EXPECT_TRUE(text.starts_with("Refused update package: ")) << c.what << ": " << text;
            EXPECT_TRUE(work_dirs().empty()) << c.what;
            EXPECT_FALSE(fs::exists(marker)) << c.what;
        }
    }
}

TEST_F(InstallTest, FailureRowsAfterTheSignature) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string expected;  // exact text, or a prefix when ending in ": "
    };
    // The length 8 is needed because the literal contains zero bytes; without it the string would
    // end after three. The mode is executable, so the start fails on the format of the file and
    // not on its permissions.
    ZipEntry not_a_program{"setup.exe", std::string("MZ\x90\x00\x03\x00\x00\x00", 8), Method::Store, 0100755};
    // This is the script that runs in other tests. Only its checksum differs, so the marker would
    // appear if the mismatch were ignored.
    ZipEntry bad_crc = marker_installer("setup.exe", marker);
    bad_crc.corrupt_crc = true;
    // The extension must be exactly ".exe", in lower case, at the end and after a name. That rules
    // out tool.EXE, app.exe.txt and a file called just ".exe".
    std::vector<Case> cases = {
        {"no installer", {{"readme.txt", "x"}, {"tool.EXE", "x"}, {"app.exe.txt", "x"}}, "No installer (.exe) found in update package."},
        {"only SETUP.EXE", {{"SETUP.EXE", "x", Method::Deflate, 0100755}}, "No installer (.exe) found in update package."},
        {"a file named .exe", {{".exe", "x", Method::Deflate, 0100755}}, "No installer (.exe) found in update package."},
        {"installer cannot run", {not_a_program}, "Failed to run installer: Exec format error"},
        {"entry with a bad checksum", {bad_crc}, "Extract failed: "},
    };
    for (const auto& c : cases) {
        std::string text = error_of(install(make_zip(c.entries)));
        // A trailing ": " marks an expectation whose cause is worded elsewhere, so only the prefix
        // is compared.
        if (c.expected.ends_with(": ")) {
            EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
        } else {
            EXPECT_EQ(text, c.expected) << c.what;
        }
        EXPECT_FALSE(fs::exists(marker)) << c.what;
        EXPECT_TRUE(work_dirs().empty()) << c.what;  // a refused package leaves nothing behind
    }
    // A signed body that is no zip at all.
    std::string text = error_of(install(to_bytes("<html>not a zip</html>")));
    EXPECT_TRUE(text.starts_with("Invalid zip: ")) << text;
    EXPECT_TRUE(work_dirs().empty());
}

TEST_F(InstallTest, SaveFailsWhenTheWorkingDirectoryCannotBeMade) {
    Bytes zip = make_zip({marker_installer("setup.exe", marker)});
    server.answer("/pkg.zip", {200, as_string(zip)});
    InstallOptions o = options();
    // The parent of the work folder is a regular file, so creating the folder fails with "Not a
    // directory". Address, signature and version are all good, which makes this the first step
    // that can fail.
    o.temp_dir = tmp.path() / "a-file";
    { std::ofstream(o.temp_dir) << "a file where the temporary folder should be"; }
    std::string text = error_of(install_update_package(server.url("/pkg.zip"), sign(key, zip), o));
    EXPECT_EQ(text, "Save failed: Not a directory");
}

TEST_F(InstallTest, UnsafeEntriesAreRefusedAndNothingStarts) {
    // Mode 0120777 marks a symbolic link whose target is the entry's data. Seen from extract/bin,
    // the first ".." reaches extract and the other two climb out of it.
    ZipEntry escaping_link{"bin/lib", "../../../etc", Method::Store, 0120777};
    ZipEntry absolute_link{"lib", "/etc", Method::Store, 0120777};
    // A good installer comes first in each row, so one bad entry has to sink the whole package
    // even when a runnable program has already been read.
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"parent steps", {marker_installer("setup.exe", marker), {"../evil.exe", "x"}}},
        {"parent steps inside", {marker_installer("setup.exe", marker), {"a/../../evil.exe", "x"}}},
        {"windows parent steps", {marker_installer("setup.exe", marker), {"..\\evil.exe", "x"}}},
        {"absolute name", {marker_installer("setup.exe", marker), {(tmp.path() / "evil.exe").string(), "x"}}},
        {"link out of the folder", {marker_installer("setup.exe", marker), escaping_link}},
        {"absolute link", {marker_installer("setup.exe", marker), absolute_link}},
    };
    for (const auto& c : cases) {
        std::string text = error_of(install(make_zip(c.entries)));
        EXPECT_EQ(text, "Extract failed: invalid Zip archive: Invalid file path") << c.what;
        EXPECT_FALSE(fs::exists(marker)) << c.what;
        // The absolute name would have written here. The names with parent steps would end up in
        // the work folder just above extract, which the next check covers.
        EXPECT_FALSE(fs::exists(tmp.path() / "evil.exe")) << c.what;
        EXPECT_TRUE(work_dirs().empty()) << c.what;
    }
}

TEST_F(InstallTest, LinksThatStayInsideAreKept) {
    // The target is read from the folder that holds the link: from bin, "../share" leads to
    // extract/share, which is still inside.
    ZipEntry inner_link{"bin/docs", "../share", Method::Store, 0120777};
    auto r = install(make_zip({{"share/a.txt", "a"}, inner_link, marker_installer("setup.exe", marker)}));
    // The first 8 characters are exactly "started ". The call also waits for the script to end
    // before the tree is inspected.
    ASSERT_EQ(error_of(r).substr(0, 8), "started ");
    EXPECT_TRUE(fs::is_symlink(work() / "extract" / "bin" / "docs"));
    // Reading through the link shows that it was stored with a working target and not as a plain
    // file.
    EXPECT_EQ(file_text(work() / "extract" / "bin" / "docs" / "a.txt"), "a");
}

// A file written through a link planted by an earlier entry must not land outside.
TEST_F(InstallTest, WritingThroughALinkIsRefused) {
    // The link points at the extraction folder itself, so out/x.txt would even land inside. It is
    // refused all the same: an entry may not be written through a link, wherever the link leads.
    ZipEntry link{"out", ".", Method::Store, 0120777};
    ZipEntry through{"out/x.txt", "x"};
    auto r = install(make_zip({link, through, marker_installer("setup.exe", marker)}));
    std::string text = error_of(r);
    EXPECT_TRUE(text.starts_with("Extract failed: ")) << text;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(work_dirs().empty());
}

// Someone else prepared the folder name older versions used, with a link
// where the package would be written.
TEST_F(InstallTest, APlantedLinkAtTheOldFixedFolderIsNeverWrittenThrough) {
    // Opening the old update.zip for writing would follow the link and overwrite this file, so its
    // text reveals such a write.
    const fs::path victim = tmp.path() / "victim.txt";
    { std::ofstream(victim) << "precious"; }
    fs::create_directories(tmp.path() / "vantrel_update" / "extract");
    fs::create_symlink(victim, tmp.path() / "vantrel_update" / "update.zip");
    // If the old folder were used, bin/setup.exe would pass through this link and land directly in
    // the scratch folder, where the test looks for it below.
    fs::create_symlink(tmp.path(), tmp.path() / "vantrel_update" / "extract" / "bin");

    auto r = install(make_zip({marker_installer("bin/setup.exe", marker)}));
    ASSERT_EQ(error_of(r).substr(0, 8), "started ") << error_of(r);
    EXPECT_EQ(file_text(victim), "precious");
    EXPECT_FALSE(fs::exists(tmp.path() / "setup.exe"));
    EXPECT_EQ(fs::status(work()).permissions(), fs::perms::owner_all);
}

// Each link looks harmless as text; resolved on disk, the installer link
// leads two folders above the extraction folder.
TEST_F(InstallTest, APathThroughALinkIsResolvedBeforeAnythingRunsOrChangesMode) {
    const fs::path outside = tmp.path() / "outside_target.exe";
    const fs::path outside_marker = tmp.path() / "outside-ran.txt";
    ZipEntry outside_program = marker_installer("outside_target.exe", outside_marker);
    { std::ofstream(outside, std::ios::binary) << outside_program.data; }
    // The file has no execute permission, so an installer step that made it runnable would change
    // the mode checked below.
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);

    // From a/b/c, three steps up give the extraction folder, so l stands for that folder.
    ZipEntry to_top{"a/b/c/l", "../../..", Method::Store, 0120777};
    // Shortened as text, the target is a/b/outside_target.exe, which looks harmless. On disk l is
    // the extraction folder, and two steps up from there pass the work folder and reach the
    // scratch folder, where outside_target.exe lies.
    ZipEntry installer{"setup.exe", "a/b/c/l/../../outside_target.exe", Method::Store, 0120777};
    // A regular candidate that could run. It must not be started as a substitute, since the
    // package is refused as a whole.
    ZipEntry decoy = marker_installer("z/tool.exe", marker);
    // Both orders are needed. When the installer link comes first, l does not exist yet, so a
    // check made only while that link is created could not see where it leads.
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"link to the top first", {to_top, installer, decoy}},
        {"link to the top last", {installer, to_top, decoy}},
    };
    for (const auto& c : cases) {
        std::string text = error_of(install(make_zip(c.entries)));
        EXPECT_EQ(text, "Extract failed: invalid Zip archive: Invalid file path") << c.what;
        EXPECT_EQ(fs::status(outside).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.what;
        EXPECT_FALSE(fs::exists(outside_marker)) << c.what;
        EXPECT_FALSE(fs::exists(marker)) << c.what;
        EXPECT_TRUE(work_dirs().empty()) << c.what;
    }
}

// Only real files inside the extraction folder are candidates, never links.
TEST(CollectInstallers, LinksAreNoCandidates) {
    ScratchDir d;
    fs::create_directories(d.path() / "x");
    { std::ofstream(d.path() / "x" / "real.exe") << "x"; }
    { std::ofstream(d.path() / "outside.exe") << "x"; }
    // Both links bear names that would outrank real.exe. The first leads outside the folder and
    // the second to a file inside it, yet neither may be listed.
    fs::create_symlink(d.path() / "outside.exe", d.path() / "x" / "setup.exe");
    fs::create_symlink("real.exe", d.path() / "x" / "vantrel-setup.exe");
    EXPECT_EQ(collect_installers(d.path() / "x"), std::vector<fs::path>{d.path() / "x" / "real.exe"});
}

TEST_F(InstallTest, OversizeDownloadsAreRefusedByDeclaredLengthAndWhileStreaming) {
    EXPECT_EQ(HttpGetOptions{}.max_body_bytes, 512ull * 1024 * 1024);  // the build setting's default
    std::string big(5000, 'x');
    // Fills the data with changing letters: 7919 leaves 15 when divided by 26, so the text starts
    // a, p, e and runs through all 26 letters. The entry is stored uncompressed, which keeps the
    // archive above 5000 bytes and so over the limit of 4096.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
    Bytes zip = make_zip({{"data.bin", big, Method::Store}, marker_installer("setup.exe", marker)});
    InstallOptions o = options();
    o.http.max_body_bytes = 4096;
    // With a declared length the size is known before the body arrives. A chunked answer has no
    // total, so the bytes must be counted as they come in; both ways have to end in the same
    // message.
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "streamed" : "declared");
        server.answer("/big.zip", {200, as_string(zip), "application/zip", 0, chunked});
        std::string text = error_of(install_update_package(server.url("/big.zip"), sign(key, zip), o));
        EXPECT_EQ(text, "Download failed: the answer is larger than the limit of 4096 bytes");
        EXPECT_TRUE(work_dirs().empty());
        EXPECT_FALSE(fs::exists(marker));
    }
    // At the limit it installs.
    o.http.max_body_bytes = zip.size();
    // Sent in chunks, so it is the running count that must accept a body exactly as large as the
    // limit.
    server.answer("/big.zip", {200, as_string(zip), "application/zip", 0, true});
    EXPECT_EQ(error_of(install_update_package(server.url("/big.zip"), sign(key, zip), o)).substr(0, 8), "started ");
}

TEST_F(InstallTest, EveryCompressionMethodTheReaderKnows) {
    std::string payload;
    // Roughly 60 KB of repetitive text, so the decoders have to deliver far more than a few bytes
    // in the right order.
    for (int i = 0; i < 2000; ++i) payload += "line " + std::to_string(i) + " of the release notes\n";
    struct Case {
        const char* name;
        Method method;
    } cases[] = {
        {"store", Method::Store}, {"deflate", Method::Deflate}, {"bzip2", Method::Bzip2},
        {"lzma", Method::Lzma},   {"xz", Method::Xz},           {"zstd", Method::Zstd},
    };
    for (const auto& c : cases) {
        // A marker left by the previous method would satisfy wait_for_file without the new
        // installer having run.
        fs::remove(marker);
        ZipEntry installer = marker_installer("setup.exe", marker);
        // The script itself is packed with the method under test, so its marker also shows that it
        // was decoded correctly.
        installer.method = c.method;
        auto r = install(make_zip({{"data.txt", payload, c.method}, installer}));
        ASSERT_EQ(error_of(r).substr(0, 8), "started ") << c.name << ": " << error_of(r);
        EXPECT_EQ(file_text(work() / "extract" / "data.txt"), payload) << c.name;
        EXPECT_TRUE(wait_for_file(marker)) << c.name;
        fs::remove_all(work());  // the next case makes its own
    }
}

// libarchive has no deflate64 decoder; such a package fails with its message.
TEST_F(InstallTest, Deflate64EntriesFailWithTheReadersMessage) {
    auto r = install(make_zip({{"data.txt", "payload", Method::Deflate64}, marker_installer("setup.exe", marker)}));
    std::string text = error_of(r);
    EXPECT_TRUE(text.starts_with("Extract failed: ")) << text;
    // 9 is the value of Method::Deflate64. The text after the number is left open.
    EXPECT_NE(text.find("compression method (9"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ExtractZip, OpenFailureNamesTheCause) {
    ScratchDir tmp;
    // The target folder exists, so the missing archive is the only possible cause.
    EXPECT_EQ(extract_zip(tmp.path() / "missing.zip", tmp.path()), "Open zip failed: No such file or directory");
}

// ---- candidates and ranking

std::vector<std::string> names(const std::vector<fs::path>& paths, const fs::path& root) {
    // Paths relative to root keep the expected lists independent of the scratch folder's name.
    // fs::relative also accepts paths that do not exist, which the ranking tests rely on.
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::relative(p, root).string());
    return out;
}

TEST(RankInstallers, WorkedExample) {
    fs::path root = "/tmp/vantrel_update/extract";
    std::vector<fs::path> c = {root / "tool.exe", root / "vantrel.exe", root / "setup.exe", root / "vantrel-setup.exe",
                               root / "sub" / "setup.exe"};
    // The name with both words comes first, then those with setup, then the one with the product
    // name alone, then the rest. The two setup.exe files are equal by name and appear in the order
    // they were given.
    EXPECT_EQ(names(rank_installers(c), root),
              (std::vector<std::string>{"vantrel-setup.exe", "setup.exe", "sub/setup.exe", "vantrel.exe", "tool.exe"}));
}

// Names that look like uninstallers are dropped before ranking, so setup-uninstall.exe loses to
// tool.exe in spite of its "setup". Only when nothing else remains do they compete again. Words
// are found anywhere in the name and in any case, as MySetup.exe shows.
TEST(RankInstallers, FilterAndNameTests) {
    fs::path root = "/x";
    struct Case {
        std::vector<std::string> in;
        std::string first;
    } cases[] = {
        // Only uninstaller-like names: all compete again, walk order breaks the tie.
        {{"uninstall.exe", "unins000.exe"}, "uninstall.exe"},
        {{"unins000.exe", "uninstall.exe"}, "unins000.exe"},
        {{"unins000.exe", "app.exe"}, "app.exe"},
        {{"setup-uninstall.exe", "tool.exe"}, "tool.exe"},
        {{"UnInstall-Vantrel.exe", "tool.exe"}, "tool.exe"},
        {{"tool.exe", "MySetup.exe"}, "MySetup.exe"},
        {{"tool.exe", "Vantrel_Installer.exe"}, "Vantrel_Installer.exe"},
        {{"a.exe", "b.exe"}, "a.exe"},
    };
    for (const auto& c : cases) {
        std::vector<fs::path> in;
        for (const auto& n : c.in) in.push_back(root / n);
        auto ranked = rank_installers(in);
        // front() on an empty vector is undefined, so the test has to stop here in that case.
        ASSERT_FALSE(ranked.empty());
        EXPECT_EQ(ranked.front().filename().string(), c.first) << c.in[0] << ", " << c.in[1];
    }
}

TEST(CollectInstallers, DepthFirstExactExtension) {
    ScratchDir tmp;
    fs::create_directories(tmp.path() / "a" / "b");
    // Only the first three names qualify; the others differ in case, have no name before the
    // extension, or carry a further suffix.
    for (auto n : {"a/b/deep.exe", "a/x.exe", "top.exe", "SETUP.EXE", ".exe", "a/y.Exe", "z.exe.bak"})
        std::ofstream(tmp.path() / n) << "x";
    fs::create_directories(tmp.path() / "dir.exe");  // a folder is no candidate
    auto found = names(collect_installers(tmp.path()), tmp.path());
    // The order in which a directory lists its entries is unspecified, so the set is compared
    // sorted.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a/b/deep.exe", "a/x.exe", "top.exe"}));

    // The walk descends where a folder is listed: each folder's files stay
    // together, and a subfolder's files come at the folder's place.
    auto walk = names(collect_installers(tmp.path()), tmp.path());
    auto pos = [&](const std::string& n) { return std::find(walk.begin(), walk.end(), n) - walk.begin(); };
    // Whether b or x.exe is listed first in a is open, so the distance may be 1 either way. What
    // must not happen is top.exe coming between them.
    EXPECT_EQ(std::abs(pos("a/x.exe") - pos("a/b/deep.exe")), 1);
}

TEST(CollectInstallers, UnreadableFoldersAreSkipped) {
    // Root ignores permission bits, so the locked folder would be readable and its file would be
    // found.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ScratchDir tmp;
    fs::create_directories(tmp.path() / "locked");
    std::ofstream(tmp.path() / "locked" / "hidden.exe") << "x";
    std::ofstream(tmp.path() / "setup.exe") << "x";
    chmod((tmp.path() / "locked").c_str(), 0);
    auto found = names(collect_installers(tmp.path()), tmp.path());
    // Restored before the check, so that the scratch folder can be deleted whatever the outcome.
    chmod((tmp.path() / "locked").c_str(), 0755);
    EXPECT_EQ(found, std::vector<std::string>{"setup.exe"});
}

}  // namespace
}  // namespace kestrium::update::testing
