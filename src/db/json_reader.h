// The JSON reader of the data store: strict RFC 8259 text (no byte-order
// mark, nothing after the value), member order kept, nested at most
// kJsonNestingLimit levels (base/json_nesting.h).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace kestrium::db {

using Json = nlohmann::ordered_json;

struct JsonParse {
    Json value;
    std::string error;  // the fault with its line and column; empty on success
    bool too_deep = false;  // refused for its nesting alone
    bool ok() const { return error.empty(); }
};

JsonParse parse_json(std::string_view text);

// Compact JSON text (no blanks, characters outside ASCII as they are).
// Invalid UTF-8 inside a string is replaced rather than thrown on.
std::string compact_json(const Json& value);

}  // namespace kestrium::db
