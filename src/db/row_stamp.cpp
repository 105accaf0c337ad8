/*
 * Reads the version and flag arguments, writes a row's stamp into a list answer and runs updates
 * that may depend on a version. The check functions return a reason or nothing; version_argument
 * relies on its value having passed check_version_argument.
 */
#include "db/row_stamp.h"

namespace kestrium::db {
namespace {

// Eighteen digits at most, since any such number fits a long long and std::stoll below cannot
// overflow.
bool digits(std::string_view s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string> check_version_argument(const Json& value) {
    if (value.is_null()) return std::nullopt;
    // The bound is 10 to the power 18, the first number with 19 digits, so numbers and texts share
    // one range.
    if (value.is_number_unsigned() && value.get<unsigned long long>() < 1000000000000000000ull) return std::nullopt;
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<long long>() >= 0) return std::nullopt;
    if (value.is_string() && digits(value.get_ref<const std::string&>())) return std::nullopt;
    return "a version is a whole number";
}

std::optional<std::string> version_argument(const Args& args) {
    const Json& v = args.raw("version");
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return v.get<std::string>();
    return std::to_string(v.get<unsigned long long>());
}

std::optional<std::string> check_flag_argument(const Json& value) {
    if (value.is_null() || value.is_boolean()) return std::nullopt;
    return "expected true or false";
}

bool flag_argument(const Args& args, std::string_view key) {
    const Json& v = args.raw(key);
    return v.is_boolean() && v.get<bool>();
}

void add_stamp(Json& object, const std::optional<std::string>& version, const std::optional<std::string>& by,
               const std::optional<std::string>& at) {
    // A version that is NULL or not plain digits, such as "-3", is shown as 1.
    long long n = 1;
    if (version && digits(*version)) n = std::stoll(*version);
    object["version"] = n;
    object["writtenBy"] = by ? Json(*by) : Json(nullptr);
    object["writtenAt"] = at ? Json(*at) : Json(nullptr);
}

std::optional<std::string> checked_update(Connection& c, std::string_view update, std::string_view update_if,
                                          std::string_view stamp, std::vector<Param> params, const std::string& id,
                                          const std::optional<std::string>& version) {
    if (!version) return c.execute(update, params);
    params.push_back(*version);
    long long changed = 0;
    if (auto err = c.execute(update_if, params, &changed)) return err;
    // No changed row means either another version or no such row, and the query below tells them
    // apart. With version 4 stored and 3 given, the row is found and conflict is set; for an
    // unknown id the handler never runs and conflict stays empty, which reads as success.
    if (changed > 0) return std::nullopt;
    std::optional<std::string> conflict;
    auto err = c.query(stamp, {id}, [&](const Row& row) -> std::optional<std::string> {
        std::string e;
        auto by = row.text(1, true, e);
        auto at = by ? row.text(2, true, e) : std::nullopt;
        if (!at) return e;
        conflict = "changed by " + by->value_or("another writer") + " at " + at->value_or("an unknown time") +
                   "; reload it";
        return std::nullopt;
    });
    if (err) return *err;
    return conflict;
}

}  // namespace kestrium::db
