/*
 * Turns a requested URI into a complete response built from the compressed asset table.
 * AssetServer::serve leads: it reduces the URI to a table path, looks that up with two fallbacks,
 * decompresses the content and, for HTML, swaps the nonce placeholders for fresh numbers. Those
 * same numbers go into that answer's policy header, so the body has to be rewritten before the
 * header is made. The base policy is built from the settings and handed to the constructor; each
 * HTML answer extends a copy of it.
 */
#include "main/asset_server.h"

#include "base/settings.h"
#include "base/z85.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace kestrium {
namespace {

// Answers -1 for a character that is no hex digit, which tells the percent decoder to keep the "%"
// as it stands.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends `in` to `out` as UTF-8, replacing each maximal invalid subpart with
// U+FFFD (the usual "lossy" reading).
void append_utf8_lossy(std::string_view in, std::string& out) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        int need = 0;
        // The range allowed for the second byte alone. It is narrowed after four lead bytes: E0
        // and F0 would otherwise admit overlong forms, ED the surrogates, and F4 values above
        // U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b == 0xE0) { need = 2; lo = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) need = 2;
        else if (b == 0xED) { need = 2; hi = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) need = 2;
        else if (b == 0xF0) { need = 3; lo = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) need = 3;
        else if (b == 0xF4) { need = 3; hi = 0x8F; }
        else {
            // Stray continuation bytes, C0, C1 and F5 upwards cannot begin a character, so each is
            // replaced on its own.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < in.size()) {
            auto c = static_cast<unsigned char>(in[j]);
            unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
            // The byte that does not fit is not consumed; the outer loop reads it again as a
            // possible start. E2 82 41 therefore gives one U+FFFD and then "A".
            if (c < l || c > h) break;
            ++j;
            ++got;
        }
        if (got == need) out.append(in.substr(i, j - i));
        else out += kReplacement;
        i = j;
    }
}

// The sizes are compared first because the unsigned subtraction would wrap when `tail` is the
// longer one.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Replaces every occurrence of `token` with its own fresh nonce.
std::string replace_with_nonces(std::string text, std::string_view token, std::vector<std::string>& nonces) {
    std::size_t pos = 0;
    while ((pos = text.find(token, pos)) != std::string::npos) {
        std::string n = std::to_string(random_nonce());
        text.replace(pos, token.size(), n);
        // Continues behind the inserted number, so the search does not go over it again.
        pos += n.size();
        nonces.push_back(std::move(n));
    }
    return text;
}

// Strips blanks and tabs only, and answers a view into the caller's text, not a copy.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// A binary search, so it relies on the entries being sorted by key in the byte order of
// string_view. The pointer answered points into the table itself.
const AssetEntry* AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const AssetEntry& e, std::string_view k) { return e.key < k; });
    // lower_bound stops at the first key not less than the wanted one, which may be a different
    // key or the end.
    if (it == entries.end() || it->key != key) return nullptr;
    return &*it;
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the "%", so a cut-off "%4" at the end stays as written.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                // With the loop's own step this passes all three characters. Decoded output is not
                // decoded again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    std::string out;
    out.reserve(bytes.size());
    // UTF-8 is read only after all bytes are collected, because one character may span several
    // escapes, as in "%C3%A9".
    append_utf8_lossy(bytes, out);
    return out;
}

// The cut comes before the decoding, so an escaped "%3F" stays part of the path instead of
// starting a query. As npos is the largest value, the smaller of the two finds is the first mark
// present, or the whole URI when there is none.
std::string asset_path_of(std::string_view uri) {
    // 1. Cut at the first "?" or "#".
    uri = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
    // 2. The path behind the application origin; another origin has none.
    std::string_view path;
    if (uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
        (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/')) {
        path = uri.substr(kAppOrigin.size());
    }
    // 3. One trailing "/".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // 4. Percent-decoding, read as UTF-8.
    std::string decoded = percent_decode_lossy(path);
    // 5. Empty means the page; otherwise drop the leading "/".
    if (decoded.empty()) return "index.html";
    return decoded.substr(1);
}

std::string mime_type_of(std::string_view path, std::string_view body) {
    struct ByExt { std::string_view ext, mime; };
    static constexpr ByExt kByExtension[] = {
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
    };
    // The extension wins over the content, so text formats without a signature get their type
    // here.
    for (const auto& e : kByExtension) {
        if (ends_with(path, e.ext)) return std::string(e.mime);
    }
    struct ByMagic { std::string_view magic; std::string_view mime; };
    // Signatures with zero bytes carry an explicit length, since a plain literal would end at the
    // first zero. "asm" is a separate literal because its "a" would otherwise be read as part of
    // the hex escape.
    static constexpr ByMagic kByContent[] = {
        {"\x89PNG\r\n\x1a\n", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {std::string_view("\x00\x01\x00\x00\x00", 5), "font/ttf"},
        {"OTTO", "font/otf"},
        {std::string_view("\x00" "asm", 4), "application/wasm"},
        {"%PDF-", "application/pdf"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
    };
    for (const auto& m : kByContent) {
        if (body.substr(0, m.magic.size()) == m.magic) return std::string(m.mime);
    }
    // Bytes 4 to 7 hold the RIFF size and are skipped. The length check must come first, as substr
    // throws when it starts beyond the end.
    if (body.size() >= 12 && body.substr(0, 4) == "RIFF" && body.substr(8, 4) == "WEBP") return "image/webp";
    // An SVG may open with an XML declaration or comments, so its tag is searched for in the first
    // 512 bytes.
    std::string_view head = body.substr(0, 512);
    if (head.find("<svg") != std::string_view::npos) return "image/svg+xml";
    return "application/octet-stream";
}

std::string content_security_policy() {
    // The one policy of every page; hosts are settings (KESTRIUM_POLICY_*).
    static constexpr std::string_view kPolicy =
        "default-src 'self'; base-uri 'self'; object-src 'none'; form-action 'self'; "
        // No 'unsafe-eval': the workbook reader and the face models compile
        // WebAssembly, which needs only 'wasm-unsafe-eval'.
        // Scripts come from the application alone: no page loads one from
        // another host (the fonts host serves style sheets, and maps are
        // tiles and links, not the maps script).
        "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
        "style-src 'self' 'unsafe-inline' {fonts_css}; "
        "img-src 'self' data: blob: {maps_api} {google_api} {google_static} {maps_static} {service} {tiles} {cdn}; "
        "font-src 'self' data: {font_files}; "
        "connect-src 'self' {service} {gemini} {google_api} {maps_api} {geolocation} {geocoding} {geocoder} {tiles} "
        "{cdn} {extra_connect}; "
        "frame-src 'self' {frames}";
    const Settings& s = settings();
    const PolicyHosts& h = s.policy_hosts;
    // Keeps scheme, host and port of a base URL, because a policy source with a path would match
    // only that path. Text without "://" is passed on unchanged.
    auto origin_of = [](std::string url) {
        auto scheme = url.find("://");
        if (scheme == std::string::npos) return url;
        auto end = url.find('/', scheme + 3);
        return end == std::string::npos ? url : url.substr(0, end);
    };
    const std::pair<std::string_view, std::string> values[] = {
        {"{fonts_css}", h.fonts_stylesheets},   {"{maps_api}", h.maps_api},
        {"{google_api}", h.google_api_domain},  {"{google_static}", h.google_static_domain},
        {"{maps_static}", h.maps_static},       {"{service}", origin_of(s.service_base_url)},
        {"{tiles}", h.tile_hosts},              {"{cdn}", h.script_cdn},
        {"{font_files}", h.font_files},         {"{gemini}", origin_of(s.gemini_api_base)},
        {"{geolocation}", h.geolocation_api},   {"{geocoding}", h.geocoding_api},
        {"{geocoder}", h.geocoder},             {"{frames}", h.frames},
        {"{extra_connect}", h.extra_connect},
    };
    std::string policy(kPolicy);
    for (const auto& [token, value] : values) {
        // A token can occur in more than one directive, as {maps_api} does in img-src and
        // connect-src, so the search goes on behind each inserted value.
        for (auto pos = policy.find(token); pos != std::string::npos; pos = policy.find(token, pos + value.size())) {
            policy.replace(pos, token.size(), value);
        }
    }
    // Empty settings leave double blanks; squeeze them so sources stay tidy.
    std::string tidy;
    for (char c : policy) {
        if (c == ' ' && !tidy.empty() && tidy.back() == ' ') continue;
        tidy.push_back(c);
    }
    // An empty last host leaves a blank before the semicolon; it is removed here.
    for (auto pos = tidy.find(" ;"); pos != std::string::npos; pos = tidy.find(" ;")) tidy.erase(pos, 1);
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return tidy;
}

// Splits the policy into directives, extends the two that govern inline code and joins them again.
// Once a nonce or hash stands in a directive, browsers ignore its 'unsafe-inline', so on such a
// page an inline element needs a listed nonce or hash to be applied.
std::string policy_for_page(std::string_view policy, const std::vector<std::string>& script_nonces,
                            const std::vector<std::string>& style_nonces,
                            std::span<const std::string_view> script_hashes) {
    struct Extra { std::string_view directive; std::vector<std::string> sources; };
    Extra extras[2] = {{"script-src", {}}, {"style-src", {}}};
    for (const auto& n : script_nonces) extras[0].sources.push_back("'nonce-" + n + "'");
    for (const auto& h : script_hashes) extras[0].sources.push_back("'" + std::string(h) + "'");
    for (const auto& n : style_nonces) extras[1].sources.push_back("'nonce-" + n + "'");

    std::vector<std::string> directives;
    for (std::size_t start = 0; start <= policy.size();) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        auto d = trim(policy.substr(start, end - start));
        if (!d.empty()) directives.emplace_back(d);
        start = end + 1;
    }
    for (auto& extra : extras) {
        if (extra.sources.empty()) continue;
        auto it = std::find_if(directives.begin(), directives.end(), [&](const std::string& d) {
            // The blank after the name keeps "script-src-elem" from being taken for "script-src".
            return d == extra.directive || d.rfind(std::string(extra.directive) + " ", 0) == 0;
        });
        // A missing directive is added with its name alone and filled below; insert may move the
        // vector's storage, so its returned iterator is the one to use.
        if (it == directives.end()) it = directives.insert(directives.end(), std::string(extra.directive));
        // Blanks are put around the directive so that 'self' is found as a whole word even at its
        // end.
        if ((" " + *it + " ").find(" 'self' ") == std::string::npos) *it += " 'self'";
        for (const auto& src : extra.sources) *it += " " + src;
    }
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

std::optional<std::string> decompress(const StoredContent& content) {
    std::string out(content.original_size, '\0');
    // Goes in as the room available and comes back as the bytes written; a stream that decodes to
    // fewer bytes than recorded is refused too.
    std::size_t size = out.size();
    if (content.original_size == 0) return out;
    if (BrotliDecoderDecompress(content.size, content.data, &size, reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != content.original_size) {
        return std::nullopt;
    }
    return out;
}

// The table and the log are kept by reference and must outlive the server; the policy is its own
// copy.
AssetServer::AssetServer(const AssetTable& table, std::string policy, std::ostream& log)
    : table_(table), policy_(std::move(policy)), log_(log) {}

std::optional<AssetResponse> AssetServer::serve(std::string_view uri) const {
    const std::string path = asset_path_of(uri);
    // 6. The table, then "<path>.html", then the interface's page.
    const AssetEntry* entry = table_.find("/" + path);
    if (!entry) {
        log_ << "Asset `" << path << "` not found; fallback to " << path << ".html\n";
        log_.flush();
        entry = table_.find("/" + path + ".html");
    }
    // An unknown path such as "towers" tries "/towers", then "/towers.html", and ends at the
    // interface's page with status 200.
    if (!entry) entry = table_.find("/index.html");
    if (!entry || entry->content >= table_.contents.size()) return std::nullopt;

    // 7. A new buffer on every request; nothing is cached.
    auto body = decompress(table_.contents[entry->content]);
    if (!body) return std::nullopt;

    AssetResponse r;
    // From here on the key of the entry found counts, not the requested path, so a fallback to the
    // page is treated and typed as HTML.
    r.key = std::string(entry->key);
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
    // 8. Fresh nonces for every HTML answer.
    if (ends_with(entry->key, ".html")) {
        // Filled by the two replacements below, one nonce per placeholder, and then read by the
        // policy; a list left empty leaves its directive without nonces.
        std::vector<std::string> script_nonces, style_nonces;
        *body = replace_with_nonces(std::move(*body), kScriptNoncePlaceholder, script_nonces);
        *body = replace_with_nonces(std::move(*body), kStyleNoncePlaceholder, style_nonces);
        r.headers.emplace_back("Content-Security-Policy",
                               policy_for_page(policy_, script_nonces, style_nonces, entry->script_hashes));
    }
    // 9. The type follows the path's extension, else the content.
    r.mime = mime_type_of(entry->key, *body);
    // Moved last, since the type above may be judged from the body.
    r.body = std::move(*body);
    return r;
}

}  // namespace kestrium
