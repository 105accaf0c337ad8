/*
 * Checks a minisign signature over a block of bytes against one public key. Key and signature
 * texts are first unwrapped from an optional outer base64 layer, split into lines and decoded into
 * fixed-size structs; anything of another shape is refused there. Verification then compares key
 * ids, checks the signature over the data or its hash, and last checks the second signature that
 * covers the trusted comment. The first failing step decides the reason returned.
 */
#include "online/update/minisign.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <vector>

namespace kestrium::update {
namespace {

// Key and signature lines both begin with two algorithm letters and this id, so the key or
// signature bytes start at offset 10.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kPublicKeyLineBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t kSignatureLineBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // 74
constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it is exactly the comment text that was
// signed.
constexpr std::string_view kTrusted = "trusted comment: ";

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Line breaks inside the text are skipped. The buffer is rounded up: a 56-character key line gets
// 45 bytes for its 42, and len then cuts it to size. Because end is passed, libsodium reports
// success even when it stops early, so the comparison with the text's end is what refuses trailing
// characters.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    text = trim(text);
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

// The views point into text, which must outlive them. Blank lines are kept so that line positions
// hold, but a final newline adds no extra line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// A minisign file may arrive as itself or wrapped in one more layer of base64.
std::optional<std::string> unwrap_file(std::string_view text) {
    text = trim(text);
    if (text.starts_with(kUntrusted)) return std::string(text);
    auto decoded = base64_decode(text);
    if (!decoded) return std::nullopt;
    std::string s(decoded->begin(), decoded->end());
    // A bare key line is valid base64 too, but decodes to "Ed" and binary bytes. It is turned away
    // here, and parse_public_key then decodes it directly.
    if (!std::string_view(s).starts_with(kUntrusted)) return std::nullopt;
    return s;
}

struct PublicKey {
    std::array<unsigned char, kKeyIdBytes> id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

std::optional<PublicKey> parse_public_key(std::string_view text) {
    std::optional<std::vector<unsigned char>> raw;
    if (auto file = unwrap_file(text)) {
        auto lines = lines_of(*file);
        if (lines.size() < 2) return std::nullopt;
        raw = base64_decode(lines[1]);
    } else {
        raw = base64_decode(text);  // the key line alone
    }
    if (!raw || raw->size() != kPublicKeyLineBytes || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return std::nullopt;
    PublicKey pk;
    std::memcpy(pk.id.data(), raw->data() + 2, kKeyIdBytes);
    std::memcpy(pk.key.data(), raw->data() + 2 + kKeyIdBytes, pk.key.size());
    return pk;
}

// sig covers the data or its hash; global_sig covers sig followed by trusted_comment.
struct Signature {
    bool prehashed;
    std::array<unsigned char, kKeyIdBytes> key_id;
    std::array<unsigned char, crypto_sign_BYTES> sig;
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_sig;
};

// Expects four lines in order: untrusted comment, signature, trusted comment, global signature.
// Further lines are ignored.
std::optional<Signature> parse_signature(std::string_view text) {
    auto file = unwrap_file(text);
    if (!file) return std::nullopt;
    auto lines = lines_of(*file);
    if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return std::nullopt;
    auto raw = base64_decode(lines[1]);
    auto global = base64_decode(lines[3]);
    if (!raw || raw->size() != kSignatureLineBytes || !global || global->size() != crypto_sign_BYTES)
        return std::nullopt;
    Signature s;
    if ((*raw)[0] != 'E') return std::nullopt;
    // "Ed" marks a signature over the data itself, "ED" one over its 64-byte BLAKE2b hash.
    if ((*raw)[1] == 'd')
        s.prehashed = false;
    else if ((*raw)[1] == 'D')
        s.prehashed = true;
    else
        return std::nullopt;
    std::memcpy(s.key_id.data(), raw->data() + 2, kKeyIdBytes);
    std::memcpy(s.sig.data(), raw->data() + 2 + kKeyIdBytes, crypto_sign_BYTES);
    s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::memcpy(s.global_sig.data(), global->data(), crypto_sign_BYTES);
    return s;
}

}  // namespace

std::optional<std::string> verify_minisign(std::span<const unsigned char> data, std::string_view signature,
                                           std::string_view public_key) {
    return verify_minisign_with_comment(data, signature, public_key).fault;
}

VerifiedSignature verify_minisign_with_comment(std::span<const unsigned char> data, std::string_view signature,
                                               std::string_view public_key) {
    auto fail = [](const char* why) { return VerifiedSignature{std::string(why), {}}; };
    // sodium_init returns 1 when it has already run, so only a negative value is a failure and
    // calling it for each verification is fine.
    if (sodium_init() < 0) return fail("the signature library could not be started");
    if (trim(public_key).empty()) return fail("no update public key is configured");
    auto pk = parse_public_key(public_key);
    if (!pk) return fail("the update public key is malformed");
    if (trim(signature).empty()) return fail("the package has no signature");
    auto sig = parse_signature(signature);
    if (!sig) return fail("the signature is malformed");
    // The id is just a label that allows a clearer reason; the proof is the signature check that
    // follows.
    if (sig->key_id != pk->id) return fail("the signature was not made with the update key");

    int rc;
    // The digest length is part of BLAKE2b's parameters, so the full 64 bytes without a key must
    // be asked for to match what the signer hashed.
    if (sig->prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        rc = crypto_sign_verify_detached(sig->sig.data(), digest.data(), digest.size(), pk->key.data());
    } else {
        rc = crypto_sign_verify_detached(sig->sig.data(), data.data(), data.size(), pk->key.data());
    }
    if (rc != 0) return fail("the signature does not match the package");

    // The trusted comment is covered by its own signature over (signature || comment).
    std::vector<unsigned char> signed_comment(sig->sig.begin(), sig->sig.end());
    // For the comment "kestrium 1.1.0" the signed message is 64 + 14 = 78 bytes. Having the
    // signature in it ties the comment to this one signature, so a comment from another release
    // does not pass.
    signed_comment.insert(signed_comment.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_sig.data(), signed_comment.data(), signed_comment.size(),
                                    pk->key.data()) != 0)
        return fail("the signature's trusted comment was altered");
    return VerifiedSignature{std::nullopt, sig->trusted_comment};
}

}  // namespace kestrium::update
