/*
 * Turns the kernel's random bytes into text keys and 64-bit nonces. generate_invoke_key draws 16
 * bytes and has z85_encode write five characters for every four bytes, which gives 20; it returns
 * nullopt when the bytes cannot be had.
 */
#include "base/z85.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <random>

namespace kestrium {
namespace {

// A character's position is its digit value, from '0' for 0 to '#' for 84, so the order must not
// change.
constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

bool fill_random(void* buf, std::size_t len) {
    auto* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
        // getrandom may deliver less than asked or be interrupted by a signal, so the loop goes on
        // until the buffer is full.
        ssize_t got = getrandom(p, len, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        len -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    // Empty input passes this check and gives an empty string, not nullopt.
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t(bytes[i]) << 24) | (std::uint32_t(bytes[i + 1]) << 16) |
                              (std::uint32_t(bytes[i + 2]) << 8) | std::uint32_t(bytes[i + 3]);
        char group[5];
        // The remainder gives the lowest digit first, so the group is filled from its end. For
        // 0x864FD26F the remainders are 24, 21, 21, 14 and 43, which read backwards as "Hello".
        // Five digits suffice, since 85 to the fifth power exceeds 2 to the 32nd.
        for (int d = 4; d >= 0; --d) {
            group[d] = kAlphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::optional<std::string> generate_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    if (!fill_random(bytes.data(), bytes.size())) return std::nullopt;
    return z85_encode(bytes);
}

std::uint64_t random_nonce() {
    std::uint64_t n = 0;
    if (fill_random(&n, sizeof n)) return n;
    // Never reached on Linux >= 3.17; a nonce must still differ per answer.
    static thread_local std::mt19937_64 fallback{std::random_device{}()};
    return fallback();
}

}  // namespace kestrium
