/*
 * Measures a command's text arguments against their bounds and words the refusal for the first one
 * that breaks its bound. Bounds are tried in the caller's order, so that order decides which error
 * is reported. A value that is neither a string nor an array passes unmeasured, as do non-string
 * items inside an array.
 */
#include "db/arg_limits.h"

namespace kestrium {
namespace {

std::string too_long(std::string_view what, std::size_t size, std::size_t bound) {
    return std::string(what) + " is too long (" + std::to_string(size) + " bytes; at most " + std::to_string(bound) +
           ")";
}

}  // namespace

std::optional<std::string> oversized_argument(const Args& args, std::initializer_list<TextLimit> bounds) {
    for (const auto& b : bounds) {
        const Json& value = args.raw(b.key);
        const std::string name = "Argument `" + std::string(b.key) + "`";
        if (value.is_string()) {
            auto size = value.get_ref<const std::string&>().size();
            if (size > b.max_bytes) return too_long(name, size, b.max_bytes);
        } else if (value.is_array()) {
            // A max_items of 0 means no bound on the count. The count is tested first, so an
            // overlong list is refused before its items are measured.
            if (b.max_items && value.size() > b.max_items)
                return name + " has too many items (" + std::to_string(value.size()) + "; at most " +
                       std::to_string(b.max_items) + ")";
            for (const auto& item : value)
                if (item.is_string() && item.get_ref<const std::string&>().size() > b.max_bytes)
                    return too_long("An item of `" + std::string(b.key) + "`", item.get_ref<const std::string&>().size(),
                                    b.max_bytes);
        }
    }
    return std::nullopt;
}

}  // namespace kestrium
