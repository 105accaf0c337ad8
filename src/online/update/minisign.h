// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512
// prehash) against one public key.
//
// Keys and signatures are accepted as the minisign files themselves or as
// the base64 text of those files, which is how release feeds carry them
// (one line, no line breaks to survive JSON and build settings).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrium::update {

// Returns nullopt when `signature` is a valid signature of `data` made with
// the secret key of `public_key`, including its trusted comment; otherwise a
// short reason ("the signature does not match the package", ...).
std::optional<std::string> verify_minisign(std::span<const unsigned char> data,
                                           std::string_view signature,
                                           std::string_view public_key);

// As verify_minisign; on success also the trusted comment, which the
// signer vouched for together with the data.
struct VerifiedSignature {
    std::optional<std::string> fault;  // nullopt: valid
    std::string trusted_comment;       // valid only
};
VerifiedSignature verify_minisign_with_comment(std::span<const unsigned char> data, std::string_view signature,
                                               std::string_view public_key);

}  // namespace kestrium::update
