/*
 * Checks on real files that loose modes are narrowed and that links are neither followed nor
 * accepted as folders. The fixture gives each test its own directory under /tmp; the tests loosen
 * modes with chmod, call the functions and read the result back with mode_of.
 */
#include "base/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kestrium {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would show its own mode and not its target's. The mask drops the file type
// and keeps the permission and special bits.
mode_t mode_of(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrium-private-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // With an error code, a failed cleanup neither throws nor fails the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// A profile left by an older build at the usual 0755 / 0644: every folder
// and file becomes the owner's alone; a link and what it points at stay.
TEST_F(PrivateFiles, AnExistingProfileIsMadePrivate) {
    const fs::path profile = root / "com.vantrel.kestrium";
    fs::create_directories(profile / "webview" / "databases" / "indexeddb");
    const fs::path kept = profile / "webview" / "databases" / "indexeddb" / "IndexedDB.sqlite3";
    const fs::path db = profile / "vantrel_data.db";
    const fs::path outside = root / "outside.txt";
    // The temporary stream closes at the end of each statement, so the files are complete before
    // their modes change.
    for (const auto& f : {kept, db, outside}) std::ofstream(f) << "x";
    for (const auto& d : {profile, profile / "webview", profile / "webview" / "databases",
                          profile / "webview" / "databases" / "indexeddb"})
        ::chmod(d.c_str(), 0755);
    // Set explicitly, because the mode of a newly created file depends on the umask of whoever
    // runs the test.
    for (const auto& f : {kept, db, outside}) ::chmod(f.c_str(), 0644);
    // The link lies inside the tree and its target outside: a walk that followed it would turn
    // outside.txt from 0644 to 0600.
    fs::create_symlink(outside, profile / "link");

    ASSERT_EQ(make_private_tree(profile), std::nullopt);
    for (const auto& d : {profile, profile / "webview", profile / "webview" / "databases",
                          profile / "webview" / "databases" / "indexeddb"})
        EXPECT_EQ(mode_of(d), 0700u) << d;
    EXPECT_EQ(mode_of(kept), 0600u);
    EXPECT_EQ(mode_of(db), 0600u);
    EXPECT_EQ(mode_of(outside), 0644u);  // reached only through a link
}

TEST_F(PrivateFiles, AFolderIsMadeWithTheOwnersModeOnly) {
    // Neither folder exists yet, so the first call has to create the parent as well.
    const fs::path made = root / "a" / "b";
    ASSERT_EQ(make_private_folder(made), std::nullopt);
    EXPECT_EQ(mode_of(made), 0700u);
    ::chmod(made.c_str(), 0777);
    // This time the folder exists, so nothing is created and only the mode changes, from 0777 back
    // to 0700.
    ASSERT_EQ(make_private_folder(made), std::nullopt);
    EXPECT_EQ(mode_of(made), 0700u);
    fs::create_symlink(made, root / "link");
    // The target is a proper folder, yet the call fails because the link itself is examined.
    EXPECT_TRUE(make_private_folder(root / "link").has_value());
    const fs::path file = made / "f";
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0664);
    make_private_file(file);
    EXPECT_EQ(mode_of(file), 0600u);
}

}  // namespace
}  // namespace kestrium
