/*
 * Scans the text once, byte by byte, tracking depth, position and whether it is inside a string,
 * and stops at the first bracket past the limit.
 */
#include "base/json_nesting.h"

namespace kestrium {

std::optional<std::string> json_nesting_fault(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, line = 1, column = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        // Columns count bytes, so a character of two bytes in UTF-8 moves the column by two.
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        if (in_string) {
            // The byte after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return "nesting deeper than " + std::to_string(limit) + " levels at line " + std::to_string(line) +
                       ", column " + std::to_string(column);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only above zero, since the unsigned count would otherwise wrap around.
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace kestrium
