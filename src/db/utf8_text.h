// Small text helpers for UTF-8 strings as they arrive in command arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrium::db {

// Removes leading and trailing Unicode white space (not only ASCII blanks,
// so a pasted non-breaking space does not end up in a stored path).
std::string trim_white_space(std::string_view text);

// Lower-cases ASCII letters; other characters stay as they are.
std::string ascii_lower(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Paths are UTF-8 text everywhere outside the file-system calls.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kestrium::db
