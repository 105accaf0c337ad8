/*
 * Looks up, stores and removes secrets, preferring the session's secret backend and falling back
 * to encrypted files in one folder. Reading a file goes through base64, then AES-256-GCM under the
 * random installation secret, then under the legacy key if that fails. Writing goes the other way:
 * the installation secret is found or created, the value is encrypted under a fresh nonce, and the
 * text is written to a temporary file and renamed into place. The KeyStore methods are const and
 * cache nothing, so each call sees the current state of environment, backend and folder.
 */
#include "online/key_store.h"

#include "online/http_client.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace kestrium::online {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// These sizes define the stored format and the AES-256 key length. Changing one makes existing
// files unreadable.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kSecretSize = 32;
// Part of the legacy key derivation: another count gives another key, and older files no longer
// decrypt.
constexpr int kLegacyIterations = 100'000;

// Text of nothing but white space gives an empty string, which callers then reject by its missing
// prefix.
std::string trim(std::string_view s) {
    const char* ws = " \t\n\r\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// Pass errno, or a copy taken at once; a later system call may overwrite it.
std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Strict standard base64: padded, no white space, canonical length.
std::optional<Bytes> base64_decode(std::string_view text) {
    // The shape is checked here because EVP_DecodeBlock itself tolerates surrounding white space
    // and does not report the padding.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            // "=" may stand only in the last two places, and the branch below refuses any letter
            // after it, so "AB=C" fails.
            if (i + 2 < text.size()) return std::nullopt;
            ++pad;
        } else if (!alpha || pad > 0) {
            return std::nullopt;
        }
    }
    if (pad > 2) return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, which must be cut off: "TWE=" decodes to 3
    // bytes, less 1 pad, leaving "Ma".
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string base64_encode(const Bytes& bytes) {
    // Four characters per started group of three: 67 bytes give 4 * 23 = 92. EVP_EncodeBlock also
    // writes a closing zero byte, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Expects nonce, ciphertext and tag in that order and a 32-byte key, which both key sources
// guarantee. A wrong key and a damaged file look alike: the tag does not match and the result is
// nullopt. A blob of exactly 28 bytes holds an empty text, which is a valid result.
std::optional<Bytes> gcm_decrypt(const Bytes& key, const Bytes& blob) {
    if (blob.size() < kNonceSize + kTagSize) return std::nullopt;
    const unsigned char* nonce = blob.data();
    const unsigned char* cipher = blob.data() + kNonceSize;
    const size_t cipher_len = blob.size() - kNonceSize - kTagSize;
    Bytes tag(blob.end() - kTagSize, blob.end());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    Bytes plain(cipher_len + 16);
    int len = 0, fin = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return std::nullopt;
    // The nonce length has to be set after the cipher is chosen and before the nonce is given,
    // hence two init calls.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1) return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1) return std::nullopt;
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, static_cast<int>(cipher_len)) != 1) return std::nullopt;
    // The tag must be in place before the final call, which does the comparison. Until that
    // succeeds the decrypted bytes are unverified and must not leave this function.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return std::nullopt;
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &fin) != 1) return std::nullopt;
    plain.resize(static_cast<size_t>(len + fin));
    return plain;
}

std::optional<Bytes> legacy_key(const LegacyKeySource& legacy) {
    // Without a configured pass phrase and salt there is no legacy key, and older files read as
    // absent.
    if (legacy.passphrase.empty() || legacy.salt.empty()) return std::nullopt;
    Bytes key(kSecretSize);
    if (PKCS5_PBKDF2_HMAC(legacy.passphrase.data(), static_cast<int>(legacy.passphrase.size()),
                          reinterpret_cast<const unsigned char*>(legacy.salt.data()),
                          static_cast<int>(legacy.salt.size()), kLegacyIterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1)
        return std::nullopt;
    return key;
}

std::optional<std::string> read_small_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file yields an empty string, not nullopt: copying nothing sets the fail bit on ss,
    // not on in.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// Writes `data` to a fresh 0600 file beside `target`; returns its path or
// sets `error`.
std::optional<fs::path> write_temp(const fs::path& target, std::string_view data, std::string& error) {
    unsigned char rnd[6];
    RAND_bytes(rnd, sizeof rnd);
    std::string suffix;
    // Each byte supplies one hex digit from its low four bits, so six bytes make a six-digit
    // suffix.
    for (unsigned char c : rnd) suffix += "0123456789abcdef"[c & 15];
    // Staying in the target's folder keeps both names on one file system, which link and rename
    // require.
    fs::path tmp = target;
    tmp += ".tmp-" + suffix;
    // O_EXCL makes an existing name, even a symbolic link, an error, so nothing is overwritten;
    // the mode applies from creation, before any secret is written.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno_text(errno);
        return std::nullopt;
    }
    size_t done = 0;
    // write may accept only part of the data, so the loop continues from the first unwritten byte.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno_text(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return std::nullopt;
        }
        done += static_cast<size_t>(n);
    }
    // Flushing before the caller's rename keeps a crash from leaving the final name on a file
    // whose contents never reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = errno_text(errno);
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return tmp;
}

}  // namespace

// The literal 4 must equal the length of kKeyPrefix; with a longer prefix the comparison could
// never succeed.
bool passes_key_prefix(std::string_view text) { return text.size() >= kKeyPrefix.size() && text.substr(0, 4) == kKeyPrefix; }

std::string mask_key(std::string_view key) {
    // Characters, not bytes: a key is ASCII in practice, but a hand-made
    // file may hold anything and must not be cut inside a character.
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < key.size();) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(key[i]);
        // The lead byte alone decides the length, and a stray continuation byte counts as one
        // character. The min below keeps a character cut off at the end from reaching past the
        // text.
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        n = std::min(n, key.size() - i);
        chars.push_back(key.substr(i, n));
        i += n;
    }
    // Thirteen characters are the shortest text that shows anything: "AIzaabcdefghi" gives
    // "...fghi".
    if (chars.size() <= 12) return "***";
    std::string out = "...";
    for (size_t i = chars.size() - 4; i < chars.size(); ++i) out += chars[i];
    return out;
}

nlohmann::ordered_json key_status(const std::optional<std::string>& key) {
    nlohmann::ordered_json status = nlohmann::ordered_json::object();
    status["configured"] = key.has_value();
    // Without a key, "masked" is present as null, so the object has the same two fields either
    // way.
    status["masked"] = key ? nlohmann::ordered_json(mask_key(*key)) : nlohmann::ordered_json(nullptr);
    return status;
}

std::optional<std::string> key_from_env(const char* name) {
    const char* raw = std::getenv(name);
    // A variable with invalid UTF-8 or the wrong prefix counts as unset, so the caller moves on to
    // its next source instead of failing.
    if (raw == nullptr || !is_valid_utf8(raw)) return std::nullopt;
    std::string key = trim(raw);
    if (!passes_key_prefix(key)) return std::nullopt;
    return key;
}

// Touches neither the disk nor the backend; the folder is first used by the calls that read or
// write.
KeyStore::KeyStore(fs::path dir, LegacyKeySource legacy, std::shared_ptr<SecretBackend> backend)
    : dir_(std::move(dir)), legacy_(std::move(legacy)), backend_(std::move(backend)) {}

std::optional<std::string> KeyStore::load() const {
    if (auto key = key_from_env("GEMINI_API_KEY")) return key;
    if (auto key = key_from_env("API_KEY")) return key;
    // The prefix is checked for environment values but not here: a stored value is returned as it
    // was saved.
    return read(kProviderKeySlot);
}

std::optional<std::string> KeyStore::read(const SecretSlot& slot) const {
    if (backend_)
        if (auto value = backend_->lookup(slot.name); value && is_valid_utf8(*value)) return value;
    return read_slot_file(slot);
}

StoreResult KeyStore::write(const SecretSlot& slot, std::string_view value) const {
    std::string error;
    if (backend_ && backend_->store(slot.name, slot.label, std::string(value), error)) {
        std::error_code ec;
        // A failed removal is ignored: the value is already stored, and read asks the backend
        // before the file.
        fs::remove(slot_file(slot), ec);
        return {};
    }
    // The encryption prefix is empty because encrypt_secret already starts its errors with
    // "Encryption failed: ".
    return write_slot_file(slot, value, "", "Failed to save: ");
}

StoreResult KeyStore::erase(const SecretSlot& slot) const {
    std::string error;
    // A backend failure ends the call before the file is touched, so the caller learns that the
    // secret is still stored.
    if (backend_ && !backend_->clear(slot.name, error)) return {false, "Failed to remove: " + error};
    struct stat meta{};
    // lstat examines a symbolic link itself, just as unlink removes the link, so a dangling one is
    // still cleared. Erasing an absent secret succeeds.
    if (::lstat(slot_file(slot).c_str(), &meta) != 0) return {};
    if (::unlink(slot_file(slot).c_str()) != 0) return {false, "Failed to remove: " + errno_text(errno)};
    return {};
}

std::optional<Bytes> KeyStore::read_secret() const {
    auto data = read_small_file(secret_file());
    // A secret of the wrong size counts as missing, which is what lets ensure_secret replace it.
    if (!data || data->size() != kSecretSize) return std::nullopt;
    return Bytes(data->begin(), data->end());
}

std::optional<std::string> KeyStore::read_file_key() const { return read_slot_file(kProviderKeySlot); }

std::optional<std::string> KeyStore::read_slot_file(const SecretSlot& slot) const {
    struct stat meta{};
    if (::stat(slot_file(slot).c_str(), &meta) != 0) return std::nullopt;
    auto text = read_small_file(slot_file(slot));
    if (!text) return std::nullopt;
    auto blob = base64_decode(*text);
    if (!blob || blob->size() < kNonceSize) return std::nullopt;
    std::optional<Bytes> plain;
    if (auto secret = read_secret()) plain = gcm_decrypt(*secret, *blob);
    // The legacy key comes second because deriving it costs 100,000 hash rounds; a file under the
    // current secret never pays for that.
    if (!plain)
        if (auto legacy = legacy_key(legacy_)) plain = gcm_decrypt(*legacy, *blob);
    if (!plain) return std::nullopt;
    std::string key(plain->begin(), plain->end());
    if (!is_valid_utf8(key)) return std::nullopt;
    return key;
}

// Fills secret only on success. Replacing a damaged secret makes files encrypted under the former
// one unreadable.
StoreResult KeyStore::ensure_secret(Bytes& secret) const {
    if (auto existing = read_secret()) {
        secret = *existing;
        return {};
    }
    std::string data(kSecretSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size())) != 1)
        return {false, "no secure random bytes available"};
    std::string error;
    auto tmp = write_temp(secret_file(), data, error);
    if (!tmp) return {false, "cannot create the key-store secret: " + error};
    // link() refuses to replace: of two first-time writers, one secret wins
    // and both use it. A damaged secret (wrong size) is replaced.
    if (::link(tmp->c_str(), secret_file().c_str()) != 0) {
        // Saved at once, since the calls below may change errno.
        int err = errno;
        bool replaced = false;
        if (err == EEXIST) {
            // Another writer created the secret after the first check. Its value must be adopted,
            // or text encrypted here could not be decrypted later.
            if (auto winner = read_secret()) {
                ::unlink(tmp->c_str());
                secret = *winner;
                return {};
            }
            replaced = ::rename(tmp->c_str(), secret_file().c_str()) == 0;
            err = errno;
        }
        if (!replaced) {
            ::unlink(tmp->c_str());
            return {false, "cannot create the key-store secret: " + errno_text(err)};
        }
    } else {
        ::unlink(tmp->c_str());
    }
    secret.assign(data.begin(), data.end());
    return {};
}

StoreResult KeyStore::encrypt_secret(std::string_view plain, Bytes& out) const {
    auto failed = [](std::string cause) { return StoreResult{false, "Encryption failed: " + cause}; };
    Bytes secret;
    if (auto r = ensure_secret(secret); !r.ok) return failed(r.error);
    // Every encryption needs a new nonce: repeating one under the same key breaks GCM's
    // protection. The same value therefore encrypts differently each time.
    Bytes nonce(kNonceSize);
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return failed("no secure random bytes available");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return failed("cipher context unavailable");
    Bytes cipher(plain.size() + 16);
    int len = 0, fin = 0;
    Bytes tag(kTagSize);
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, secret.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher.data() + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return failed("AES-256-GCM error");
    cipher.resize(static_cast<size_t>(len + fin));
    // This order must match what gcm_decrypt takes apart. A 39-character key gives 12 + 39 + 16 =
    // 67 bytes.
    out = nonce;
    out.insert(out.end(), cipher.begin(), cipher.end());
    out.insert(out.end(), tag.begin(), tag.end());
    return {};
}

StoreResult KeyStore::set(std::string_view raw_key) const {
    // Trimming first lets a key pasted with a trailing newline pass, and the trimmed form is what
    // gets stored.
    std::string key = trim(raw_key);
    if (!passes_key_prefix(key))
        return {false, "Invalid API key format. Key should start with " + std::string(kKeyPrefix) + "."};
    std::string error;
    if (backend_ && backend_->store(kProviderKeySlot.name, kProviderKeySlot.label, key, error)) {
        std::error_code ec;
        fs::remove(key_file(), ec);
        return {};
    }
    // Reached without a backend or when its store call failed; the backend's own error text is
    // then dropped.
    return write_slot_file(kProviderKeySlot, key, "Failed to encrypt key: ", "Failed to save key: ");
}

StoreResult KeyStore::write_slot_file(const SecretSlot& slot, std::string_view value, const char* encrypt_prefix,
                                      const char* save_prefix) const {
    Bytes blob;
    if (auto r = encrypt_secret(value, blob); !r.ok) return {false, encrypt_prefix + r.error};
    // Written beside the file and renamed over it, so a failure leaves the
    // previous secret in place and a reader never sees half a file.
    std::string error;
    auto tmp = write_temp(slot_file(slot), base64_encode(blob), error);
    if (!tmp) return {false, save_prefix + error};
    // The file keeps the 0600 mode of the temporary one, whatever mode the replaced file had.
    if (::rename(tmp->c_str(), slot_file(slot).c_str()) != 0) {
        error = errno_text(errno);
        ::unlink(tmp->c_str());
        return {false, save_prefix + error};
    }
    return {};
}

// Removes stored copies only; a key set in the environment is still returned by load.
StoreResult KeyStore::clear() const { return erase(kProviderKeySlot); }

}  // namespace kestrium::online
