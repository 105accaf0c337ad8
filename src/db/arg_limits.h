// Size bounds on the text arguments of a command, checked before any work,
// so a call with a huge text is refused at once and stores nothing. Shared
// by every command body that takes texts (the key and AI commands can use it
// as well).
#pragma once

#include "base/command.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

struct TextLimit {
    std::string_view key;
    std::size_t max_bytes;      // of the text, or of each item of a list
    std::size_t max_items = 0;  // lists only
};

// Sizes of the database commands' texts.
namespace limits {
inline constexpr std::size_t kId = 1024;
inline constexpr std::size_t kName = 4096;
inline constexpr std::size_t kListItem = 256;
inline constexpr std::size_t kListItems = 1000;
inline constexpr std::size_t kNotes = 64 * 1024;
inline constexpr std::size_t kDocument = 16 * 1024 * 1024;       // one case file
inline constexpr std::size_t kMigration = 64 * 1024 * 1024;      // a browser store's whole array
inline constexpr std::size_t kSearchId = 1024;
inline constexpr std::size_t kWord = 64;                          // visibility, store
inline constexpr std::size_t kPath = 4096;
inline constexpr std::size_t kServerName = 255;
inline constexpr std::size_t kPassword = 1024;
}  // namespace limits

// The first argument over its bound: "Argument `notes` is too long (104857600
// bytes; at most 65536)"; nullopt when all fit. Absent or null arguments pass.
std::optional<std::string> oversized_argument(const Args& args, std::initializer_list<TextLimit> bounds);

}  // namespace kestrium
