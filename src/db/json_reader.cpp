#include "db/json_reader.h"

#include "base/json_nesting.h"

namespace kestrium::db {
namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ";
// the rest already names line and column.
std::string describe(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

}  // namespace

JsonParse parse_json(std::string_view text) {
    // The library skips a leading byte-order mark; JSON text must not carry one.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        return JsonParse{nullptr, "parse error at line 1, column 1: byte-order mark is not allowed"};
    if (auto fault = json_nesting_fault(text)) return JsonParse{nullptr, *fault, true};
    try {
        return JsonParse{Json::parse(text), {}};
    } catch (const std::exception& e) {
        return JsonParse{nullptr, describe(e)};
    }
}

std::string compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kestrium::db
