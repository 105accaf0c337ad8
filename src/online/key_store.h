// The host's secrets: the user's own provider key (from GEMINI_API_KEY /
// API_KEY, or stored) and the secret the maker's service issued this device.
//
// Where a Secret Service runs (the desktop's keyring, through libsecret) a
// stored secret is kept there. Otherwise it is kept in a file of the
// application-data folder (`.gkey` for the provider key) holding one line,
// the padded standard base64 of nonce (12 bytes) || AES-256-GCM ciphertext
// || tag (16 bytes). The AES key is a random 32-byte secret kept beside it in
// a file only the user can read: that form keeps the secret from the other
// users of the machine, not from programs running as the same user. Files
// written by older builds were encrypted under a key derived from a built-in
// pass phrase, which is read only when such a pass phrase is configured.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::online {

inline constexpr std::string_view kKeyPrefix = "AIza";
inline constexpr const char* kKeyFileName = ".gkey";
inline constexpr const char* kSecretFileName = ".gkey-secret";

// One stored secret: its name in the Secret Service, its file in the file
// form, and the label the keyring shows.
struct SecretSlot {
    const char* name;
    const char* file;
    const char* label;
};
inline constexpr SecretSlot kProviderKeySlot{"gemini-api-key", kKeyFileName, "Kestrium AI provider key"};
inline constexpr SecretSlot kServiceSecretSlot{"service-device-secret", ".service-secret",
                                               "Kestrium device secret for the maker's service"};
inline constexpr SecretSlot kDbPasswordSlot{"db-server-password", ".db-password",
                                            "Kestrium case database server password"};

// A store of named secrets of the desktop session (the Secret Service).
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // nullopt when absent or unreadable.
    virtual std::optional<std::string> lookup(const std::string& name) = 0;
    virtual bool store(const std::string& name, const std::string& label, const std::string& value,
                       std::string& error) = 0;
    virtual bool clear(const std::string& name, std::string& error) = 0;
};

// The session's Secret Service when one is running (asked on each call, as
// it may come and go), else nullptr; always nullptr in builds without
// libsecret.
std::shared_ptr<SecretBackend> running_secret_service();

bool passes_key_prefix(std::string_view text);
// "***" up to 12 characters, else "..." and the last 4: no more of a stored
// key is ever shown.
std::string mask_key(std::string_view key);

struct LegacyKeySource {
    std::string passphrase;
    std::string salt;
};

// Either a value or an error text.
struct StoreResult {
    bool ok = true;
    std::string error;
};

class KeyStore {
public:
    // Without a backend only the file form is used.
    explicit KeyStore(std::filesystem::path dir, LegacyKeySource legacy = {},
                      std::shared_ptr<SecretBackend> backend = nullptr);

    // load_gemini_key: environment first, then the file. Never fails.
    std::optional<std::string> load() const;
    // The file alone; a damaged or foreign file reads as no key.
    std::optional<std::string> read_file_key() const;

    StoreResult set(std::string_view key) const;  // set_gemini_key
    StoreResult clear() const;                    // clear_gemini_key

    // Any slot: the backend first, then the file form.
    std::optional<std::string> read(const SecretSlot& slot) const;
    // Into the backend when there is one (the file form is then removed, so
    // no weaker copy stays behind); into the file form when there is none or
    // it fails.
    StoreResult write(const SecretSlot& slot, std::string_view value) const;
    StoreResult erase(const SecretSlot& slot) const;

    // nonce || ciphertext || tag under the per-installation secret (created
    // on first use), or "Encryption failed: " + cause.
    StoreResult encrypt_secret(std::string_view plain, std::vector<unsigned char>& out) const;

    std::filesystem::path key_file() const { return dir_ / kKeyFileName; }
    std::filesystem::path slot_file(const SecretSlot& slot) const { return dir_ / slot.file; }
    std::filesystem::path secret_file() const { return dir_ / kSecretFileName; }

private:
    std::optional<std::vector<unsigned char>> read_secret() const;
    StoreResult ensure_secret(std::vector<unsigned char>& secret) const;

    std::optional<std::string> read_slot_file(const SecretSlot& slot) const;
    StoreResult write_slot_file(const SecretSlot& slot, std::string_view value, const char* encrypt_prefix,
                                const char* save_prefix) const;

    std::filesystem::path dir_;
    LegacyKeySource legacy_;
    std::shared_ptr<SecretBackend> backend_;
};

// GeminiKeyStatus: {"configured", "masked"} for a lookup result.
nlohmann::ordered_json key_status(const std::optional<std::string>& key);

// Environment lookup of one variable per the key rules (trimmed, prefix checked).
std::optional<std::string> key_from_env(const char* name);

}  // namespace kestrium::online
