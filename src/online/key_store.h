// The user's own provider key: from GEMINI_API_KEY / API_KEY, or from the
// encrypted `.gkey` file in the application-data folder.
//
// `.gkey` holds one line, the padded standard base64 of nonce (12 bytes) ||
// AES-256-GCM ciphertext || tag (16 bytes). The AES key is a random 32-byte
// secret kept beside it in a file only the user can read; files written by
// older builds were encrypted under a key derived from a built-in pass
// phrase, which is read only when such a pass phrase is configured.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::online {

inline constexpr std::string_view kKeyPrefix = "AIza";
inline constexpr const char* kKeyFileName = ".gkey";
inline constexpr const char* kSecretFileName = ".gkey-secret";

bool passes_key_prefix(std::string_view text);
// "***" up to 12 characters, else the first 8, "..." and the last 4.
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
    explicit KeyStore(std::filesystem::path dir, LegacyKeySource legacy = {});

    // load_gemini_key: environment first, then the file. Never fails.
    std::optional<std::string> load() const;
    // The file alone; a damaged or foreign file reads as no key.
    std::optional<std::string> read_file_key() const;

    StoreResult set(std::string_view key) const;  // set_gemini_key
    StoreResult clear() const;                    // clear_gemini_key

    // nonce || ciphertext || tag under the per-installation secret (created
    // on first use), or "Encryption failed: " + cause.
    StoreResult encrypt_secret(std::string_view plain, std::vector<unsigned char>& out) const;

    std::filesystem::path key_file() const { return dir_ / kKeyFileName; }
    std::filesystem::path secret_file() const { return dir_ / kSecretFileName; }

private:
    std::optional<std::vector<unsigned char>> read_secret() const;
    StoreResult ensure_secret(std::vector<unsigned char>& secret) const;

    std::filesystem::path dir_;
    LegacyKeySource legacy_;
};

// GeminiKeyStatus: {"configured", "masked"} for a lookup result.
nlohmann::ordered_json key_status(const std::optional<std::string>& key);

// Environment lookup of one variable per the key rules (trimmed, prefix checked).
std::optional<std::string> key_from_env(const char* name);

}  // namespace kestrium::online
