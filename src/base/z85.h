// Z85, ZeroMQ's base-85 text encoding: every 4 bytes (big-endian) become 5
// characters, most significant digit first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrium {

// nullopt when the length is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// This launch's invoke key: 16 bytes of the system random source as Z85 (20
// characters). nullopt when the random source fails.
std::optional<std::string> generate_invoke_key();

// A fresh random number for one script or style nonce.
std::uint64_t random_nonce();

}  // namespace kestrium
