/*
 * Checks where the database password is kept: in the Secret Service when a backend is given,
 * otherwise encrypted in a file of the profile. Each test gets a temporary profile from the
 * fixture and a Keyring standing in for the service, then saves, loads and clears through the
 * store from key_store_password. Afterwards it looks at the keyring's items and at the files on
 * disk, so a password left in the wrong place is noticed.
 */
#include "main/db_password_link.h"

#include "db/app_data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace kestrium {
namespace {

namespace fs = std::filesystem;

// A backend in memory whose store and clear always succeed. The items are public so that a test
// can see what was written without going through the store.
class Keyring : public online::SecretBackend {
public:
    std::map<std::string, std::string> items;
    std::optional<std::string> lookup(const std::string& name) override {
        auto it = items.find(name);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    bool store(const std::string& name, const std::string&, const std::string& value, std::string&) override {
        items[name] = value;
        return true;
    }
    bool clear(const std::string& name, std::string&) override {
        items.erase(name);
        return true;
    }
};

// The raw bytes of all regular files below dir, joined, so one search shows whether a password
// lies there in plain text.
std::string all_files_text(const fs::path& dir) {
    std::string text;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
    return text;
}

class DbPasswordLink : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestrium-dbpw-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Worked out at each call, because the profile's place depends on the environment that SetUp
    // changes.
    fs::path folder() const { return find_app_data_dir().path / "db-server-login"; }
    fs::path root;
};

// With a Secret Service the password lives there and nowhere in the
// profile; without one it is kept encrypted in its own folder.
TEST_F(DbPasswordLink, ThePasswordGoesToTheSecretServiceWhereOneRuns) {
    auto keyring = std::make_shared<Keyring>();
    // The lambda hands out the same object the test holds, so both see the same items.
    auto store = key_store_password([keyring] { return keyring; });
    ASSERT_EQ(store->save("s3cret-db-pass"), std::nullopt);
    EXPECT_EQ(keyring->items["db-server-password"], "s3cret-db-pass");
    EXPECT_EQ(store->load(), "s3cret-db-pass");
    EXPECT_EQ(all_files_text(find_app_data_dir().path).find("s3cret-db-pass"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder() / ".db-password"));
    ASSERT_EQ(store->clear(), std::nullopt);
    EXPECT_TRUE(keyring->items.empty());
    EXPECT_EQ(store->load(), std::nullopt);

    // A null backend stands for a machine with no Secret Service running.
    auto no_keyring = key_store_password([] { return std::shared_ptr<online::SecretBackend>(); });
    ASSERT_EQ(no_keyring->save("file-form-pass"), std::nullopt);
    EXPECT_EQ(no_keyring->load(), "file-form-pass");
    EXPECT_TRUE(fs::exists(folder() / ".db-password"));
    EXPECT_EQ(all_files_text(find_app_data_dir().path).find("file-form-pass"), std::string::npos);
    // The Secret Service coming later: the file form is still read, and the next save moves it there.
    EXPECT_EQ(store->load(), "file-form-pass");
    ASSERT_EQ(store->save("moved-pass"), std::nullopt);
    EXPECT_FALSE(fs::exists(folder() / ".db-password"));
    EXPECT_EQ(keyring->items["db-server-password"], "moved-pass");
}

// Earlier builds kept it in the folder's key file: still read, and gone once saved again.
TEST_F(DbPasswordLink, TheFormOfEarlierBuildsIsReadAndReplaced) {
    fs::create_directories(folder());
    // Writes the older form directly through KeyStore, since the store under test saves in the
    // newer form.
    ASSERT_TRUE(online::KeyStore(folder()).write(online::kProviderKeySlot, "old-form-pass").ok);
    auto keyring = std::make_shared<Keyring>();
    auto store = key_store_password([keyring] { return keyring; });
    EXPECT_EQ(store->load(), "old-form-pass");
    ASSERT_EQ(store->save("new-pass"), std::nullopt);
    // The old file has to go, or the replaced password would stay on disk.
    EXPECT_FALSE(fs::exists(folder() / online::kKeyFileName));
    EXPECT_EQ(store->load(), "new-pass");
}

}  // namespace
}  // namespace kestrium
