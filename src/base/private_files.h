// Folders and files of the user's profile that no one else on the machine
// may read: the web view's storage (kept copies of evidence), the case
// database, the key files. Folders are made 0700 and files lose every group
// and other bit, also when they already exist with looser modes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrium {

// Creates `folder` (and missing parents) and makes the folder itself 0700.
// nullopt on success, else the cause. A link in its place is refused.
std::optional<std::string> make_private_folder(const std::filesystem::path& folder);

// Makes `file` readable and writable by its owner only (links are left alone).
void make_private_file(const std::filesystem::path& file);

// make_private_folder, then every folder below it 0700 and every file in it
// private; links are neither followed nor changed.
std::optional<std::string> make_private_tree(const std::filesystem::path& folder);

}  // namespace kestrium
