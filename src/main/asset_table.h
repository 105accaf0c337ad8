// The compiled-in asset table: keys ("/index.html", "/tower-database/...")
// pointing at Brotli-compressed contents, identical files stored once.
// Generated at build time by embed_assets (see CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrium {

struct StoredContent {
    const unsigned char* data;  // Brotli stream
    std::size_t size;
    std::size_t original_size;
};

struct AssetEntry {
    std::string_view key;  // sorted ascending
    std::uint32_t content;  // index into AssetTable::contents
    // HTML pages only: SHA-256 sources ("sha256-<base64>") of their inline scripts.
    std::span<const std::string_view> script_hashes;
};

struct AssetTable {
    std::span<const AssetEntry> entries;
    std::span<const StoredContent> contents;

    const AssetEntry* find(std::string_view key) const;
};

// The table of the interface build, tower database and face models.
const AssetTable& embedded_assets();

}  // namespace kestrium
