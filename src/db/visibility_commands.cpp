/*
 * Reads and changes the visibility and shared database path settings kept in the data config file.
 * Each command runs inside guarded, resolves the file's path and then loads the config; the two
 * setters also check their argument, change one field and save the config again. A setter that
 * refuses its value returns before the save, so the file is not rewritten.
 */
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/data_config.h"
#include "db/db_commands.h"
#include "db/utf8_text.h"

namespace kestrium::db {

Outcome db_get_visibility_config(const Args&, const HostServices&) {
    return guarded([&] {
        auto file = data_config_path();
        if (!file.ok()) return Outcome::failure(file.error);
        auto config = load_data_config(file.path);
        Json answer = Json::object();
        answer["visibility"] = config.visibility;
        answer["shared_db_path"] = config.shared_db_path;
        return Outcome::success(std::move(answer));
    });
}

Outcome db_set_visibility(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"visibility", limits::kWord}})) return Outcome::failure(*big);
        auto file = data_config_path();
        if (!file.ok()) return Outcome::failure(file.error);
        // Loaded before the change so that the save carries the current shared_db_path along with
        // the new word.
        auto config = load_data_config(file.path);
        // Trimming and lower-casing come before the comparison, so " Shared " is accepted and
        // stored as "shared".
        std::string word = ascii_lower(trim_white_space(args.text("visibility")));
        if (word != "private" && word != "shared") return Outcome::failure("Visibility must be 'private' or 'shared'");
        config.visibility = word;
        if (auto err = save_data_config(file.path, config)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_set_shared_db_path(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"path", limits::kPath}})) return Outcome::failure(*big);
        auto file = data_config_path();
        if (!file.ok()) return Outcome::failure(file.error);
        auto config = load_data_config(file.path);
        // Blank text trims to empty, which skips the check below and clears the stored path.
        config.shared_db_path = trim_white_space(args.text("path"));
        // A location that is set must be usable: never a file of another kind
        // written over, never a name the file system would cut short.
        if (!config.shared_db_path.empty())
            if (auto bad = check_shared_db_path(config.shared_db_path)) return Outcome::failure(*bad);
        if (auto err = save_data_config(file.path, config)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

}  // namespace kestrium::db
