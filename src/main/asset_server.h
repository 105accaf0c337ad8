// Answers the web view's requests to the application scheme from an asset
// table: path clean-up, the two fallbacks, per-request decompression, fresh
// nonces and the content security policy for HTML pages.
#pragma once

#include "main/asset_table.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrium {

// The application origin the window loads from.
inline constexpr std::string_view kAppOrigin = "kestrium://app";
// Tokens the page template puts in the nonce attributes of inline elements.
inline constexpr std::string_view kScriptNoncePlaceholder = "__KESTRIUM_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KESTRIUM_STYLE_NONCE__";

struct AssetResponse {
    int status = 200;
    std::string key;  // the table key that answered
    std::string mime;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class AssetServer {
public:
    // `policy` is the page's content security policy (content_security_policy()).
    AssetServer(const AssetTable& table, std::string policy, std::ostream& log);

    // nullopt when not even "index.html" exists (the web view shows its own error).
    std::optional<AssetResponse> serve(std::string_view uri) const;

private:
    const AssetTable& table_;
    std::string policy_;
    std::ostream& log_;
};

// Steps 1-5 of serving: the table path (without its leading "/") a URI asks for.
std::string asset_path_of(std::string_view uri);

// Percent-decoding ("%" + two hex digits; other "%" stay), then UTF-8 with
// every invalid sequence replaced by U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// MIME type by extension, then by content, else application/octet-stream.
std::string mime_type_of(std::string_view path, std::string_view body);

// The page's policy, from the one constant below with the hosts of settings().
std::string content_security_policy();

// `policy` with 'self', the nonces and then the hashes appended to script-src
// / style-src for a page that has any.
std::string policy_for_page(std::string_view policy, const std::vector<std::string>& script_nonces,
                            const std::vector<std::string>& style_nonces,
                            std::span<const std::string_view> script_hashes);

// Brotli-decompresses one stored content into a new buffer.
std::optional<std::string> decompress(const StoredContent& content);

}  // namespace kestrium
