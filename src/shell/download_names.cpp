/*
 * Makes a plain file name from a suggested one, claims a free path for it in a folder, and decides
 * which links may be opened outside. The name should be cleaned before a path is reserved, because
 * the reserving step joins it to the folder as it stands. Claimed names are remembered only as
 * files on disk.
 */
#include "shell/download_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrium::shell {
namespace {

// Counted in bytes, not characters, as file systems commonly do.
constexpr std::size_t kMaxNameBytes = 200;

// Longest prefix of `s` of at most `n` bytes that does not split a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view s, std::size_t n) {
    // `s[n]` is the first byte to be cut off. If it continues a sequence, the cut moves back to
    // that sequence's lead byte, so the result may be shorter than `n`.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

std::string sanitized_download_name(std::string_view suggested) {
    // Keeps only the part after the last slash of either kind, so "../../x.txt" gives "x.txt".
    auto cut = suggested.find_last_of("/\\");
    if (cut != std::string_view::npos) suggested.remove_prefix(cut + 1);
    std::string name;
    for (unsigned char c : suggested) {
        if (c < 0x20 || c == 0x7F) continue;
        name.push_back(static_cast<char>(c));
    }
    // Leading dots go too, so the file is not hidden and ".." ends up empty, which gives
    // "download".
    auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ')) name.pop_back();
    if (name.empty()) return "download";
    if (name.size() > kMaxNameBytes) {
        auto dot = name.rfind('.');
        // An ending of up to 16 bytes, dot included, survives the cut. A 300-byte name ending in
        // ".pdf" keeps 196 bytes of its beginning and those 4.
        std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
        name = std::string(utf8_prefix(name, kMaxNameBytes - ext.size())) + ext;
    }
    return name;
}

std::optional<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder, std::string_view name) {
    std::error_code ec;
    // An error here is not reported at once. If the folder is unusable, opening the file below
    // fails and the result is empty.
    std::filesystem::create_directories(folder, ec);
    std::string base(name);
    auto dot = base.rfind('.');
    // The number goes before the last dot: "report.pdf" becomes "report (1).pdf". A name whose
    // only dot is its first character has no ending.
    std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = n == 0 ? base : stem + " (" + std::to_string(n) + ")" + ext;
        if (candidate.size() > kMaxNameBytes) {
            // The stem is shortened and the number kept, or every try would give the same name.
            // With " (1).pdf" taking 8 bytes, 192 remain for the stem.
            std::string suffix = " (" + std::to_string(n) + ")" + ext;
            candidate = std::string(utf8_prefix(stem, kMaxNameBytes - suffix.size())) + suffix;
        }
        auto path = folder / candidate;
        // O_EXCL makes the test and the creation one step, so two downloads running at once cannot
        // get the same path. The empty file stays behind to hold the name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try. Other errors would most likely repeat for each
        // number.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Works from a list of permitted schemes: whatever is not accepted below is refused, as is text
// without a colon.
bool external_link_allowed(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(uri.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "https" || scheme == "http") {
        // This also ensures that the text reaches at least to `colon + 3`, where the host part is
        // cut out.
        if (uri.substr(colon + 1, 2) != "//") return false;
        // "https://service@evil.example/" shows a trusted name before the
        // host it goes to: no user part is handed to the browser.
        std::string_view rest = uri.substr(colon + 3);
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        // Only the part before the first "/", "?" or "#" is searched, so an "@" later in the path
        // is allowed. Browsers read a backslash as a slash, which would end the host elsewhere
        // than here.
        return authority.find('@') == std::string_view::npos && authority.find('\\') == std::string_view::npos;
    }
    // A mail address, with at most a subject and a text (the support card's
    // own link): other parameters could attach files or add recipients.
    if (scheme == "mailto") {
        std::string_view rest = uri.substr(colon + 1);
        auto q = rest.find('?');
        if (rest.substr(0, q).find('&') != std::string_view::npos) return false;
        if (q == std::string_view::npos) return true;
        rest.remove_prefix(q + 1);
        bool subject = false, body = false;
        while (true) {
            auto amp = rest.find('&');
            std::string_view pair = rest.substr(0, amp);
            std::string name(pair.substr(0, pair.find('=')));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            // An unknown name also binds to `body`, but the next line refuses it before the flag
            // is set. Each parameter may appear once, and names are compared without
            // percent-decoding.
            bool& seen = name == "subject" ? subject : body;
            if ((name != "subject" && name != "body") || seen) return false;
            seen = true;
            if (amp == std::string_view::npos) return true;
            rest.remove_prefix(amp + 1);
        }
    }
    return scheme == "tel";
}

}  // namespace kestrium::shell
