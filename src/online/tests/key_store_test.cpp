/*
 * Checks the key store end to end: what it accepts, how the file form looks on disk, which source
 * wins on load, and what a damaged or foreign file does. The fixture gives each of its tests a new
 * folder and an environment without the two key variables, then puts the environment back. Tests
 * write through the store and inspect the files directly, or write files by hand and load them, so
 * both directions are covered. Later tests add a secret backend, first one in memory and then the
 * session's real one, with the file as the fallback.
 */
#include "online/key_store.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kestrium::online {
namespace {

namespace fs = std::filesystem;

// Because load looks at the environment before the file, a key in the developer's own shell would
// change the results; both variables are therefore removed for the length of each test.
class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps test processes running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("kestrium-keystore-" + std::to_string(rd()));
        fs::create_directories(dir_);
        // The values have to be saved before the unsetenv calls below, which discard them.
        saved_gemini_ = save("GEMINI_API_KEY");
        saved_api_ = save("API_KEY");
        ::unsetenv("GEMINI_API_KEY");
        ::unsetenv("API_KEY");
    }
    void TearDown() override {
        restore("GEMINI_API_KEY", saved_gemini_);
        restore("API_KEY", saved_api_);
        fs::remove_all(dir_);
    }
    // Copies the text, since the pointer from getenv may go stale at the next setenv or unsetenv.
    // An unset variable gives nullopt and so stays distinct from one set to an empty string.
    static std::optional<std::string> save(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    // An absent value unsets the variable instead of leaving it alone. EnvironmentPrecedence
    // relies on this to install its cases.
    static void restore(const char* name, const std::optional<std::string>& v) {
        if (v) ::setenv(name, v->c_str(), 1);
        else ::unsetenv(name);
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison and not as an exception.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const fs::path& p, const std::string& data) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << data;
    }
    static std::string b64(const std::vector<unsigned char>& bytes) {
        // Base64 takes four characters for each group of three bytes begun: 8 bytes give 4 * ((8 +
        // 2) / 3) = 12. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
        // terminator.
        std::string out(4 * ((bytes.size() + 2) / 3), '\0');
        out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), bytes.size()));
        return out;
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st{};
        ::stat(p.c_str(), &st);
        // Keeps the permission bits and drops the file type. If stat fails, the zeroed struct
        // gives 0, which cannot match the expected 0600.
        return st.st_mode & 0777;
    }

    fs::path dir_;
    std::optional<std::string> saved_gemini_, saved_api_;
};

TEST(KeyRules, PrefixAndMasking) {
    struct Prefix {
        const char* text;
        bool passes;
    } prefixes[] = {{"AIza", true}, {"AIzaSyD", true}, {"aiza123", false}, {"AIz", false}, {"", false}, {" AIza", false}};
    // The prefix check is case sensitive and does not trim: " AIza" fails here, while set accepts
    // a padded key because it trims first.
    for (const auto& c : prefixes) EXPECT_EQ(passes_key_prefix(c.text), c.passes) << c.text;

    struct Mask {
        const char* key;
        const char* masked;
    } masks[] = {
        {"AIza", "***"},
        {"AIza56789012", "***"},             // 12 characters
        {"AIza567890123", "...0123"},         // 13: only the last 4 show
        {"AIzaSyABCDEFGHIJKLMNOPwxyz", "...wxyz"},
    };
    for (const auto& c : masks) EXPECT_EQ(mask_key(c.key), c.masked) << c.key;
    // The exact text matters: with no key, "masked" is present as null and not left out.
    EXPECT_EQ(key_status(std::nullopt).dump(), R"({"configured":false,"masked":null})");
    EXPECT_EQ(key_status(std::string("AIzaSyABCDEFGHIJKLMNOPwxyz")).dump(),
              R"({"configured":true,"masked":"...wxyz"})");
}

TEST_F(KeyStoreTest, StoredKeyRoundTripsTrimmedAndPrivate) {
    KeyStore store(dir_);
    EXPECT_FALSE(store.load());
    StoreResult r = store.set("  AIzaSyStoredKey1234567890 \n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(store.load(), "AIzaSyStoredKey1234567890");
    EXPECT_EQ(key_status(store.load()).dump(), R"({"configured":true,"masked":"...7890"})");

    // One base64 line: 12-byte nonce, ciphertext as long as the key, 16-byte tag.
    std::string line = read(store.key_file());
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Decoding turns four characters into three bytes, so a buffer as long as the text is more
    // than enough.
    std::vector<unsigned char> raw(line.size());
    int n = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(line.data()), line.size());
    // EVP_DecodeBlock counts padding as decoded bytes. The 25-character key makes 12 + 25 + 16 =
    // 53 bytes, stored as 72 characters with one '='; decoding returns 54, and taking off the one
    // pad gives 53 again.
    size_t pad = std::count(line.begin(), line.end(), '=');
    EXPECT_EQ(static_cast<size_t>(n) - pad, 12 + std::string("AIzaSyStoredKey1234567890").size() + 16);
    EXPECT_EQ(line.find("AIza"), std::string::npos);

    EXPECT_EQ(mode_of(store.secret_file()), 0600u);
    EXPECT_EQ(mode_of(store.key_file()), 0600u);
    // Exactly 32 bytes means the secret is stored raw; a line end would make it 33.
    EXPECT_EQ(read(store.secret_file()).size(), 32u);

    // A second key replaces the first under the same secret.
    std::string secret = read(store.secret_file());
    ASSERT_TRUE(store.set("AIzaSecondKey").ok);
    EXPECT_EQ(store.load(), "AIzaSecondKey");
    EXPECT_EQ(read(store.secret_file()), secret);
    // A leftover name with ".tmp-" would mean that a write had not tidied up after itself.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(KeyStoreTest, RejectedKeyLeavesFileUntouched) {
    KeyStore store(dir_);
    ASSERT_TRUE(store.set("AIzaOriginalKey123").ok);
    // Comparing the file's bytes, and not just the loaded key, also catches a needless rewrite
    // under a different nonce.
    std::string before = read(store.key_file());
    StoreResult r = store.set("  sk-not-a-google-key  ");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Invalid API key format. Key should start with AIza.");
    EXPECT_EQ(r.error.size(), 51u);
    EXPECT_EQ(read(store.key_file()), before);
    EXPECT_EQ(store.load(), "AIzaOriginalKey123");
}

TEST_F(KeyStoreTest, UnwritableFolderGivesSaveOrEncryptError) {
    // A plain file where the folder should be stops the write even for root, whom permission bits
    // would not stop. This fails while encrypting, before there is anything to save.
    fs::path not_a_dir = dir_ / "plain-file";
    write(not_a_dir, "x");
    StoreResult r = KeyStore(not_a_dir).set("AIzaSomeKey");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 tests for a prefix; the rest of the message depends on the system and
    // is left open.
    EXPECT_EQ(r.error.rfind("Failed to encrypt key: Encryption failed: ", 0), 0u) << r.error;

    // The secret exists but the key file's place is taken by a folder.
    KeyStore store(dir_);
    ASSERT_TRUE(store.set("AIzaFirst").ok);
    fs::remove(store.key_file());
    // The folder has content, so it can neither be replaced by a file rename nor deleted by a
    // plain remove. The secret is still usable, so encryption succeeds and the failure moves to
    // the save step.
    fs::create_directories(store.key_file() / "inside");
    StoreResult blocked = store.set("AIzaSecond");
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.error.rfind("Failed to save key: ", 0), 0u) << blocked.error;
}

TEST_F(KeyStoreTest, DamagedFilesReadAsNoKey) {
    KeyStore store(dir_);
    ASSERT_TRUE(store.set("AIzaGoodKey123456").ok);
    std::string good = read(store.key_file());

    std::vector<unsigned char> invalid_utf8;
    // Encrypted by the store itself, so this blob passes authentication and only the check for
    // valid text can turn it down.
    ASSERT_TRUE(store.encrypt_secret("\xff\xfe\xfd", invalid_utf8).ok);
    // 40 bytes leave 12 between a 12-byte nonce and a 16-byte tag, so the blob is long enough to
    // reach authentication.
    std::vector<unsigned char> random_blob(40);
    RAND_bytes(random_blob.data(), random_blob.size());

    // Each entry is meant to fail at a different stage. Cutting four characters keeps the base64
    // well formed: the 17-character key makes 45 bytes in 60 characters, and 56 characters decode
    // to 42 bytes, so the tag is no longer whole.
    const std::string damaged[] = {
        "not base64 at all!",
        good + "\n",               // white space is not allowed
        good.substr(0, good.size() - 4),
        b64({1, 2, 3, 4, 5, 6, 7, 8}),  // shorter than a nonce
        b64(random_blob),           // fails authentication
        b64(invalid_utf8),          // decrypts, but not to text
        "",
    };
    for (const auto& content : damaged) {
        write(store.key_file(), content);
        EXPECT_FALSE(store.load()) << content;
        EXPECT_EQ(key_status(store.load()).dump(), R"({"configured":false,"masked":null})");
    }

    // A foreign secret cannot open the file either.
    write(store.key_file(), good);
    // Shows that the restored file is good, so the failure below can only come from the changed
    // secret.
    EXPECT_TRUE(store.load());
    // The replacement has the right length, which makes this a test of the wrong secret and not of
    // a wrong size.
    write(store.secret_file(), std::string(32, 'x'));
    EXPECT_FALSE(store.load());
}

TEST_F(KeyStoreTest, LegacyFilesNeedTheConfiguredPassPhrase) {
    const std::string phrase = "a-legacy-pass-phrase-of-35-chars!!!";
    const std::string salt = "a-legacy-salt-of-30-characters";
    unsigned char key[32];
    // Builds a legacy file by hand with OpenSSL, independent of the store's own code: the key is
    // derived from phrase and salt with PBKDF2-HMAC-SHA256 in 100000 rounds. These parameters must
    // match the store's legacy reader or the file will not open.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(phrase.data(), phrase.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                                salt.size(), 100000, EVP_sha256(), 32, key),
              1);
    const std::string plain = "AIzaLegacyStoredKey";
    // GCM does not pad, so the ciphertext is as long as the plain text. Twelve bytes is also the
    // default GCM nonce length, so the context needs no extra setting.
    std::vector<unsigned char> nonce(12), cipher(plain.size()), tag(16);
    RAND_bytes(nonce.data(), 12);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce.data());
    EVP_EncryptUpdate(ctx, cipher.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
    // Adds no bytes in GCM, but it completes the tag, which can be read only afterwards.
    EVP_EncryptFinal_ex(ctx, cipher.data() + len, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    // The order is nonce, ciphertext, tag, here 12 + 19 + 16 = 47 bytes before base64.
    std::vector<unsigned char> blob = nonce;
    blob.insert(blob.end(), cipher.begin(), cipher.end());
    blob.insert(blob.end(), tag.begin(), tag.end());
    write(dir_ / ".gkey", b64(blob));

    // Without the phrase the legacy file counts as no key.
    EXPECT_FALSE(KeyStore(dir_).load());
    EXPECT_EQ(KeyStore(dir_, {phrase, salt}).load(), plain);
    // Storing again writes the per-installation form, readable without the phrase.
    ASSERT_TRUE(KeyStore(dir_, {phrase, salt}).set(plain).ok);
    EXPECT_EQ(KeyStore(dir_).load(), plain);
}

TEST_F(KeyStoreTest, ClearRemovesOnlyTheFile) {
    KeyStore store(dir_);
    // Clearing an empty store is a success, so callers need not check first.
    EXPECT_TRUE(store.clear().ok);  // nothing stored yet
    ASSERT_TRUE(store.set("AIzaToBeRemoved").ok);
    EXPECT_TRUE(store.clear().ok);
    EXPECT_FALSE(fs::exists(store.key_file()));
    EXPECT_FALSE(store.load());

    ::setenv("API_KEY", "AIzaFromEnvironment", 1);
    EXPECT_TRUE(store.clear().ok);
    // Clear does not touch the environment, so a key set there is still found afterwards.
    EXPECT_EQ(store.load(), "AIzaFromEnvironment");
}

TEST_F(KeyStoreTest, EnvironmentPrecedence) {
    KeyStore store(dir_);
    ASSERT_TRUE(store.set("AIzaFromTheFile").ok);
    // The order is GEMINI_API_KEY, then API_KEY, then the file. Each variable is trimmed, and one
    // that is empty, has the wrong prefix or is not valid text is passed over without an error.
    // The last literal is split because a hex escape would otherwise swallow the 'A' that follows.
    struct Case {
        std::optional<std::string> gemini, api;
        std::string expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "AIzaFromTheFile"},
        {"  AIzaGemini  ", "AIzaApi", "AIzaGemini"},
        {"sk-wrong-prefix", "  AIzaApiTrimmed\t", "AIzaApiTrimmed"},
        {"", "wrong", "AIzaFromTheFile"},
        {"\xff\xfe" "AIza", std::nullopt, "AIzaFromTheFile"},  // not valid text
    };
    for (const auto& c : cases) {
        restore("GEMINI_API_KEY", c.gemini);
        restore("API_KEY", c.api);
        EXPECT_EQ(store.load(), c.expected);
    }
}


// A Secret Service in memory, able to fail its writes.
class MemorySecrets : public SecretBackend {
public:
    std::map<std::string, std::string> items;
    bool fail_store = false;
    std::optional<std::string> lookup(const std::string& name) override {
        auto it = items.find(name);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    bool store(const std::string& name, const std::string&, const std::string& value, std::string& error) override {
        // Refuses before touching items, so a value stored earlier survives a failed write. lookup
        // and clear ignore the flag, which lets a test remove entries while writes fail.
        if (fail_store) {
            error = "the collection is locked";
            return false;
        }
        items[name] = value;
        return true;
    }
    bool clear(const std::string& name, std::string&) override {
        // Erasing a name that is not there still reports success.
        items.erase(name);
        return true;
    }
};

TEST_F(KeyStoreTest, SecretServiceKeepsTheKeyAndTheFileFormIsTheFallback) {
    auto secrets = std::make_shared<MemorySecrets>();
    // A key stored in the file form before the Secret Service came is still read, then moves on the next set.
    ASSERT_TRUE(KeyStore(dir_).set("AIzaFromTheFileForm0001").ok);
    // Uses the same folder as the store above, now with a backend that is still empty, so load has
    // to fall through to the file.
    KeyStore store(dir_, {}, secrets);
    EXPECT_EQ(store.load(), "AIzaFromTheFileForm0001");

    ASSERT_TRUE(store.set(" AIzaInTheKeyring00002 ").ok);
    EXPECT_EQ(secrets->items["gemini-api-key"], "AIzaInTheKeyring00002");
    EXPECT_FALSE(fs::exists(store.key_file())) << "no weaker copy stays behind";
    EXPECT_EQ(store.load(), "AIzaInTheKeyring00002");
    EXPECT_EQ(key_status(store.load())["masked"], "...0002");

    // A Secret Service that refuses the write: the file form takes the key.
    secrets->fail_store = true;
    ASSERT_TRUE(store.set("AIzaWhenLocked000003").ok);
    EXPECT_TRUE(fs::exists(store.key_file()));
    // A store built without the backend can see only the file form, which proves where the key
    // went.
    EXPECT_EQ(KeyStore(dir_).load(), "AIzaWhenLocked000003");
    // The Secret Service's copy is read first, so a stale one must not stay: clear removes both.
    ASSERT_TRUE(store.clear().ok);
    EXPECT_TRUE(secrets->items.empty());
    EXPECT_FALSE(fs::exists(store.key_file()));
    EXPECT_FALSE(store.load());

    // Other slots the same way.
    secrets->fail_store = false;
    // The backend accepts writes again, so this slot must leave no file behind.
    ASSERT_TRUE(store.write(kServiceSecretSlot, "device-secret").ok);
    EXPECT_EQ(store.read(kServiceSecretSlot), "device-secret");
    EXPECT_FALSE(fs::exists(store.slot_file(kServiceSecretSlot)));
    ASSERT_TRUE(store.erase(kServiceSecretSlot).ok);
    EXPECT_FALSE(store.read(kServiceSecretSlot));
}

// Against the session's real Secret Service; ctest runs this under a private
// bus with GNOME Keyring (key_store_secret_service). Elsewhere it is skipped
// unless KESTRIUM_REQUIRE_SECRET_SERVICE is set.
TEST_F(KeyStoreTest, RealSecretServiceRoundTrip) {
    auto backend = running_secret_service();
    if (!backend) {
        // The variable turns the skip into a failure, so a run set up to have a Secret Service
        // cannot pass without testing it.
        if (std::getenv("KESTRIUM_REQUIRE_SECRET_SERVICE")) FAIL() << "no Secret Service is running";
        GTEST_SKIP() << "no Secret Service is running";
    }
    KeyStore store(dir_, {}, backend);
    // A keyring outlives the temporary folder, so an entry from an earlier run may still be there.
    ASSERT_TRUE(store.clear().ok);
    StoreResult r = store.set("AIzaRealKeyringKey7777");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(fs::exists(store.key_file()));
    EXPECT_EQ(backend->lookup("gemini-api-key"), "AIzaRealKeyringKey7777");
    // A fresh store (as the next command builds) finds it.
    EXPECT_EQ(KeyStore(dir_, {}, running_secret_service()).load(), "AIzaRealKeyringKey7777");
    ASSERT_TRUE(store.clear().ok);
    EXPECT_FALSE(KeyStore(dir_, {}, running_secret_service()).load());
}

TEST(SecretService, NoSessionBusMeansTheFileForm) {
    // An empty string stands for "was not set" when the two variables are put back.
    std::string saved_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    std::string saved_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
    // Both variables had to change, since D-Bus clients can also find the session bus through a
    // socket in XDG_RUNTIME_DIR. EXPECT, unlike ASSERT, goes on after a failure, so the
    // environment is still restored.
    EXPECT_EQ(running_secret_service(), nullptr);
    if (!saved_bus.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus.c_str(), 1);
    if (saved_runtime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
}

}  // namespace
}  // namespace kestrium::online
