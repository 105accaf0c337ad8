// The nesting limit for JSON that comes from outside the process. The JSON
// library reads any depth without recursion, but copying, comparing and
// writing a value recurse once per level, so a text nested deeply enough
// would end the process long after it was accepted. Such texts are refused
// when they are read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium {

inline constexpr std::size_t kJsonNestingLimit = 256;

// nullopt when no array or object in `text` lies deeper than `limit` levels
// (the outermost value is level 1); otherwise "nesting deeper than 256
// levels at line L, column C", naming the bracket that opens one level too
// many. Brackets inside strings do not count. Only the depth is looked at:
// a text that passes may still be invalid JSON.
std::optional<std::string> json_nesting_fault(std::string_view text, std::size_t limit = kJsonNestingLimit);

}  // namespace kestrium
