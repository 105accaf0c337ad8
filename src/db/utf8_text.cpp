/*
 * Decodes UTF-8 by hand to validate and trim text, lower-cases ASCII, and converts between UTF-8
 * strings and file-system paths. Trimming and validation walk the text with the same decoder, one
 * code point at a time. They differ on malformed bytes: validation stops with false, while
 * trimming keeps the byte as ordinary text.
 */
#include "db/utf8_text.h"

#include <cstdint>
#include <optional>

namespace kestrium::db {
namespace {

// Decodes the code point starting at text[i]; nullopt for a malformed sequence.
std::optional<char32_t> decode(std::string_view text, std::size_t i, std::size_t& length) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // counts as malformed.
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C2 A0 starts as 2 and becomes 2 * 64 + 32 = 0xA0,
        // the no-break space.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min refuses overlong forms: C0 80 would decode to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    length = n;
    return cp;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last non-blank character
    bool seen = false;
    for (std::size_t i = 0; i < text.size();) {
        // decode leaves len alone on failure, so this 1 is the step past a malformed byte.
        std::size_t len = 1;
        auto cp = decode(text, i, len);
        bool blank = cp && is_white_space(*cp);
        if (!blank) {
            if (!seen) begin = i;
            seen = true;
            // Moves on at each non-blank, so inner blanks stay: " a b " ends with begin 1 and end
            // 4.
            end = i + len;
        }
        i += len;
    }
    if (!seen) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        if (!decode(text, i, len)) return false;
        i += len;
    }
    return true;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    // A char8_t string makes the path take the bytes as UTF-8, whatever the platform's narrow
    // encoding is.
    std::u8string u8(reinterpret_cast<const char8_t*>(text.data()), text.size());
    return std::filesystem::path(u8);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    std::u8string u8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

}  // namespace kestrium::db
