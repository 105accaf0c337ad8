/*
 * Decides by prefix alone, without parsing, which addresses a frame may load.
 */
#include "shell/navigation_rules.h"

#include "main/asset_server.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kestrium::shell {
namespace {

// `prefix` must be lower case, since only `text` is folded.
bool starts_with_lower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_application_uri(std::string_view uri) {
    if (uri.substr(0, kAppOrigin.size()) != kAppOrigin) return false;
    if (uri.size() == kAppOrigin.size()) return true;
    const char next = uri[kAppOrigin.size()];
    return next == '/' || next == '?' || next == '#';
}

bool navigation_allowed(std::string_view uri) {
    if (is_application_uri(uri)) return true;
    if (starts_with_lower(uri, "about:") || starts_with_lower(uri, "data:")) return true;
    // A blob address carries its origin after the five characters "blob:".
    if (starts_with_lower(uri, "blob:")) return is_application_uri(uri.substr(5));
    return false;
}

}  // namespace kestrium::shell
