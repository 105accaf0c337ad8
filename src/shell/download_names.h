// Where a download lands: a cleaned base name of the page's suggestion in the
// download folder, never over an existing file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::shell {

// The base name only (no "/" or "\"), no control characters, no leading dots
// or blanks, at most 200 bytes (cut at a character boundary, keeping the
// extension); "download" when nothing is left.
std::string sanitized_download_name(std::string_view suggested);

// Creates (exclusively) the first free "<name>", "<stem> (1)<ext>", ... in
// `folder` and returns its path, so two downloads started together never
// pick the same file. nullopt when the folder is not writable.
std::optional<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder, std::string_view name);

// mailto:, tel:, http: and https: links may be handed to the desktop (once the
// user has confirmed); nothing else. An http(s) address with a user part
// ("https://name@host/") and a mailto: with parameters other than one
// subject and one body are refused.
bool external_link_allowed(std::string_view uri);

}  // namespace kestrium::shell
