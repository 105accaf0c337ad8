/*
 * Parses version texts into numbers and pre-release identifiers, and ranks two parsed versions.
 * Parsing is strict and gives nullopt for a malformed text, and comparison relies on that: numeric
 * identifiers arrive without leading zeros.
 */
#include "online/update/semver.h"

#include <charconv>

namespace kestrium::update {
namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "0" passes and "01" does not. A value too large for the type makes from_chars report an error,
// so it gives nullopt instead of wrapping.
std::optional<unsigned long long> number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool identifier_ok(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Build metadata is cut off before the dash is looked for, since it may hold dashes itself: in
    // "1.0.0+a-b" the dash starts no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = text.substr(plus + 1);
        text = text.substr(0, plus);
        for (size_t start = 0;;) {
            auto dot = build.find('.', start);
            if (!identifier_ok(build.substr(start, dot - start))) return std::nullopt;
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
    }
    std::string_view core = text, pre;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        pre = text.substr(dash + 1);
        if (pre.empty()) return std::nullopt;
    }
    SemVer v;
    unsigned long long* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto n = number(core.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[i] = *n;
        core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
    }
    while (!pre.empty()) {
        auto dot = pre.find('.');
        auto id = pre.substr(0, dot);
        // Leading zeros are refused in purely numeric identifiers only: "01" fails, "0" and "01a"
        // pass.
        if (!identifier_ok(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
        v.pre.emplace_back(id);
        if (dot == std::string_view::npos) break;
        pre.remove_prefix(dot + 1);
        // Reached after a trailing dot, as in "1.0.0-rc."; the loop condition alone would accept
        // it.
        if (pre.empty()) return std::nullopt;
    }
    return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release ranks above any of its pre-releases.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
    for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const auto &x = a.pre[i], &y = b.pre[i];
        bool nx = all_digits(x), ny = all_digits(y);
        if (nx && ny) {
            // Without leading zeros the longer number is the larger one, and equal lengths order
            // as text. So "2" ranks below "11", and identifiers of any length compare without
            // overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
        } else if (nx != ny) {
            return nx ? -1 : 1;  // numeric identifiers rank lower
        } else if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // The shared identifiers are equal here, so the longer list ranks higher: "alpha" is below
    // "alpha.1".
    if (a.pre.size() == b.pre.size()) return 0;
    return a.pre.size() < b.pre.size() ? -1 : 1;
}

}  // namespace kestrium::update
