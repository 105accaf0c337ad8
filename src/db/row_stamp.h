// Who wrote a row and when, and the version an update must name to replace
// it: how two investigators editing one record learn of each other instead
// of one silently overwriting the other.
#pragma once

#include "base/command.h"
#include "db/database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::db {

// The version argument of an update: a whole number, as a JSON number or a
// text of digits (checked by the dispatcher).
std::optional<std::string> check_version_argument(const Json& value);
std::optional<std::string> version_argument(const Args& args);

// The `withVersions` flag of the lists: true, false or absent.
std::optional<std::string> check_flag_argument(const Json& value);
bool flag_argument(const Args& args, std::string_view key);

// The row's stamp members for a list: version (a number), writtenBy, writtenAt.
void add_stamp(Json& object, const std::optional<std::string>& version, const std::optional<std::string>& by,
               const std::optional<std::string>& at);

// Runs `update` (no version given: the last writer wins) or `update_if`
// with the version appended to `params`. When the version no longer
// matches, answers "changed by <who> at <when>; reload it"; a row that does
// not exist is not an error, as for every update.
std::optional<std::string> checked_update(Connection& c, std::string_view update, std::string_view update_if,
                                          std::string_view stamp, std::vector<Param> params, const std::string& id,
                                          const std::optional<std::string>& version);

}  // namespace kestrium::db
