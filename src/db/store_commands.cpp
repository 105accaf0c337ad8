// Which store the database commands use, whether it answers, and the move
// of a file store's rows to the server.
#include "db/arg_limits.h"
#include "db/command_guard.h"
#include "db/data_config.h"
#include "db/db_commands.h"
#include "db/server_config.h"
#include "db/server_password.h"
#include "db/server_store.h"
#include "db/timestamp.h"
#include "db/utf8_text.h"

namespace kestrium::db {
namespace {

// These commands read, check and change the saved choice between a file store and a server, and
// copy the file's rows to the server. Each one loads the saved configuration first and gives up
// with a failure when its path can't be found. To learn whether a store answers, the code opens it
// and counts the history rows; an empty error string then means yes. Commands that change settings
// validate before they save. The move nests the server's transaction inside the file's, and
// switches the store setting after both have ended without an error.
struct Loaded {
    std::filesystem::path file;
    ServerConfig config;
    std::string error;
};

// The error is set when the path can't be worked out; what load_server_config returns is taken as
// it is. The path travels with the configuration so that a later save goes back to the same file.
Loaded load_config() {
    auto where = server_config_path();
    if (!where.ok()) return Loaded{{}, {}, where.error};
    return Loaded{where.path, load_server_config(where.path), {}};
}

// The dialog's server fields in place of the saved ones; an oversized field
// is refused before anything is read.
std::optional<std::string> apply_server_fields(const Args& args, ServerConfig& c) {
    // The password is measured here but not copied into the configuration; callers take it from
    // the arguments themselves.
    if (auto big = oversized_argument(args, {{"host", limits::kServerName},
                                             {"port", limits::kWord},
                                             {"database", limits::kServerName},
                                             {"user", limits::kServerName},
                                             {"password", limits::kPassword},
                                             {"caFile", limits::kPath}}))
        return *big;
    // Trimming comes before the login comparison, so a stray space around a host doesn't count as
    // another login. The store field is left alone, so a saved choice of store survives an edit of
    // the server fields.
    c.host = trim_white_space(args.text("host"));
    c.port = trim_white_space(args.text("port"));
    c.database = trim_white_space(args.text("database"));
    c.user = trim_white_space(args.text("user"));
    // A missing caFile becomes empty and so clears the saved path; it doesn't keep the old one.
    c.ca_file = trim_white_space(args.optional_text("caFile").value_or(""));
    return std::nullopt;
}

// A saved password belongs to one host, port, database and user.
bool same_login(const ServerConfig& a, const ServerConfig& b) {
    // The comparison is exact, so a host that differs in letter case alone counts as another
    // login. The certificate authority file is left out: changing it keeps the saved password.
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user;
}

// Empty both when there is no key store and when it holds no password; callers treat the two
// alike.
std::optional<std::string> saved_password() {
    auto store = server_password_store();
    return store ? store->load() : std::nullopt;
}

// Returns the count as text, "0" when no row arrives or the query fails, so std::stoll can run on
// the result before the error is looked at. The error is written on failure and otherwise left as
// it was, so callers pass in an empty string.
std::string count_of(Connection& c, std::string_view sql, std::string& error) {
    std::string n = "0";
    if (auto err = c.query(sql, {}, [&](const Row& row) -> std::optional<std::string> {
            std::string e;
            // The result has two layers: an empty outer one means the read failed and e says why,
            // while the inner one holds the column's value.
            auto v = row.text(0, false, e);
            if (!v) return e;
            n = **v;
            return std::nullopt;
        }))
        error = *err;
    return n;
}

// Every row of one table of the source, as the parameters of its insert.
std::optional<std::string> read_all(Connection& c, std::string_view sql, int columns, int stamp_from,
                                    std::vector<std::vector<Param>>& rows) {
    // Taken once before the query, so all rows of this table that lack a time get the same one.
    const std::string now = utc_timestamp_now();
    return c.query(sql, {}, [&](const Row& row) -> std::optional<std::string> {
        std::vector<Param> params;
        for (int i = 0; i < columns; ++i) {
            std::string e;
            auto v = row.text(i, true, e);
            if (!v) return e;
            params.push_back(*v);
        }
        // Rows from builds that kept no stamp: the mover wrote them, now.
        if (!params[stamp_from]) params[stamp_from] = writer_name();
        // The time sits in the column right after the writer: with 8 columns and stamp_from 6, the
        // writer is column 6 and the time column 7. Each is filled on its own, so a row with a
        // writer but no time keeps its writer. stamp_from + 1 must stay below columns.
        if (!params[stamp_from + 1]) params[stamp_from + 1] = now;
        rows.push_back(std::move(params));
        return std::nullopt;
    });
}

// One table's part in the move. The count and all queries run on the file and keep runs on the
// server, once per row, with the columns of all as its parameters in the same order. The name is
// used in error messages and as the key in the answer.
struct TableCopy {
    const char* name;
    std::string_view count;
    std::string_view all;
    std::string_view keep;
    int columns;
    int stamp_from;
    // Example: the file has 10 rows (source), the server holds 5 (before), and 3 of the 10 are
    // already among them. Then copied is 7 and after must be 12.
    long long source = 0, copied = 0, before = 0, after = 0;
};

// What a server's configuration says about its certificate authority file:
// on this machine the connection takes TLS when the server offers it, without
// checking a certificate, so a file given there is not read.
std::string ca_file_note(const ServerConfig& c) {
    // An empty result means there is nothing to say, and callers then leave the note out of the
    // answer.
    if (c.ca_file.empty() || !is_loopback_host(c.host)) return {};
    return "The certificate authority file is not used for a server on this machine (" + c.host +
           "): the connection is not checked against it.";
}

// Whether the server of `c` answers with `password`, how the rows travel, and
// what it says about its certificate authority file.
Json server_answer(const ServerConfig& c, const std::optional<std::string>& password) {
    Json answer = Json::object();
    answer["store"] = "server";
    answer["location"] = describe_server(c);
    std::string error;
    std::string transport;
    // Settings that fail the check are reported like a server that doesn't answer, and no
    // connection is tried.
    if (auto bad = check_server_config(c)) {
        error = *bad;
    } else {
        auto open = open_server(c, password);
        error = open.error;
        if (open.ok()) {
            // Opening alone doesn't show that the tables can be read, so a count is run for its
            // error and the number is dropped.
            count_of(*open.connection, open.connection->sql().count_history, error);
            // Read even when the count failed, so the answer can still tell how the connection
            // travelled.
            transport = open.connection->transport();
        }
    }
    answer["answers"] = error.empty();
    answer["message"] = error.empty() ? Json(nullptr) : Json(error);
    // Without a connection there is no transport to report, so the rule for this kind of host is
    // given instead.
    answer["tls"] = !transport.empty() ? transport
                    : is_loopback_host(c.host) ? "not required (loopback)"
                                               : "required";
    if (auto note = ca_file_note(c); !note.empty()) answer["note"] = note;
    return answer;
}

}  // namespace

// A server that can't be reached is still a successful outcome, with "answers" false and the
// reason in "message". Failure is kept for a missing configuration path or an oversized field.
Outcome db_check_server(const Args& args, const HostServices&) {
    return guarded([&] {
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        ServerConfig c = loaded.config;
        if (auto bad = apply_server_fields(args, c)) return Outcome::failure(*bad);
        // Nothing is saved: a password typed here is used for this check only;
        // without one the saved password is tried, and only on its own login.
        auto password = args.optional_text("password");
        // The saved configuration is still unedited in loaded, so it can be compared with the
        // dialog's. If port 5432 was saved and the dialog says 5433, the saved password isn't
        // tried.
        if ((!password || password->empty()) && same_login(c, loaded.config)) password = saved_password();
        return Outcome::success(server_answer(c, password));
    });
}

// Reports settings without opening a store. The password itself stays out of the answer, which
// says just whether one is saved.
Outcome db_get_store_config(const Args&, const HostServices&) {
    return guarded([&] {
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        const ServerConfig& c = loaded.config;
        auto file = database_path();
        Json answer = Json::object();
        // Any saved word other than "server" counts as the file store.
        answer["store"] = c.store == "server" ? "server" : "file";
        // A file path that can't be worked out is reported as "private".
        answer["inUse"] = c.store == "server" ? "server" : (file.ok() && file.shared ? "shared" : "private");
        answer["host"] = c.host;
        answer["port"] = c.port;
        answer["database"] = c.database;
        answer["user"] = c.user;
        answer["caFile"] = c.ca_file;
        answer["passwordSaved"] = saved_password().has_value();
        return Outcome::success(std::move(answer));
    });
}

Outcome db_set_server_config(const Args& args, const HostServices&) {
    return guarded([&] {
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        ServerConfig c = loaded.config;
        if (auto bad = apply_server_fields(args, c)) return Outcome::failure(*bad);
        if (auto bad = check_server_config(c)) return Outcome::failure(*bad);
        // A password was given for one server and one login: another host,
        // port, database or user never gets it unless it is entered again.
        const bool other_login = !same_login(c, loaded.config);
        // The password goes to the key store first: a configuration that
        // names a server never waits on a password that was not kept.
        auto password = args.optional_text("password");
        // Four cases: a non-empty password is saved; an empty one clears the saved one; none with
        // a changed login also clears it; none with the same login leaves the key store untouched.
        if (password || other_login) {
            auto store = server_password_store();
            // A missing key store is an error when a password was sent, even an empty one. A
            // changed login without a password goes on, as there is no store to clear.
            if (!store && password) return Outcome::failure("No key store is available for the server password");
            auto err = !store ? std::nullopt : !password || password->empty() ? store->clear() : store->save(*password);
            if (err) return Outcome::failure("Saving the server password failed: " + *err);
        }
        if (auto err = save_server_config(loaded.file, c)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

// Switches the store without contacting the server: choosing it requires settings that pass the
// check, not a server that answers.
Outcome db_set_store(const Args& args, const HostServices&) {
    return guarded([&] {
        if (auto big = oversized_argument(args, {{"store", limits::kWord}})) return Outcome::failure(*big);
        // Case and outer spaces don't matter: " Server " is saved as "server", the exact word the
        // other commands compare with.
        std::string word = ascii_lower(trim_white_space(args.text("store")));
        if (word != "file" && word != "server") return Outcome::failure("Store must be 'file' or 'server'");
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        if (word == "server")
            if (auto bad = check_server_config(loaded.config)) return Outcome::failure(*bad);
        // The server fields stay in the configuration when the file is chosen, so switching back
        // doesn't need them entered again.
        loaded.config.store = word;
        if (auto err = save_server_config(loaded.file, loaded.config)) return Outcome::failure(*err);
        return Outcome::success(nullptr);
    });
}

Outcome db_store_status(const Args&, const HostServices&) {
    return guarded([&] {
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        Json answer = Json::object();
        const bool server = loaded.config.store == "server";
        std::string location;
        // The location comes from the settings before anything is opened, so it can be shown even
        // when opening fails.
        if (server) {
            location = describe_server(loaded.config);
        } else if (auto file = database_path(); file.ok()) {
            location = path_to_utf8(file.path);
        }
        auto open = open_configured_database();
        std::string error = open.error;
        if (open.ok()) count_of(*open.connection, open.connection->sql().count_history, error);
        // An open connection tells which store is really in use; without one the answer falls back
        // on the settings and the file's path.
        answer["store"] = open.ok() ? store_kind_name(open.connection->kind())
                                    : (server ? "server" : (database_path().shared ? "shared" : "private"));
        answer["location"] = location;
        answer["answers"] = error.empty();
        answer["message"] = error.empty() ? Json(nullptr) : Json(error);
        if (server) {
            std::string transport = open.ok() ? open.connection->transport() : std::string();
            answer["tls"] = !transport.empty() ? transport
                            : is_loopback_host(loaded.config.host) ? "not required (loopback)"
                                                                   : "required";
            if (auto note = ca_file_note(loaded.config); !note.empty()) answer["note"] = note;
        }
        return Outcome::success(std::move(answer));
    });
}

Outcome db_move_to_server(const Args&, const HostServices&) {
    return guarded([&] {
        auto loaded = load_config();
        if (!loaded.error.empty()) return Outcome::failure(loaded.error);
        if (auto bad = check_server_config(loaded.config)) return Outcome::failure("Move to the server failed: " + *bad);
        auto source = open_configured_file();
        if (!source.ok()) return Outcome::failure(source.error);
        auto target = open_server(loaded.config, saved_password());
        if (!target.ok()) return Outcome::failure(target.error);
        Connection& from = *source.connection;
        Connection& to = *target.connection;

        // Each row takes its reading queries from the file's SQL and its insert from the server's.
        // The two numbers are columns and stamp_from and must match those queries. The order of
        // the rows matters too, because the server's count query is picked by index further down.
        TableCopy tables[] = {
            {"watchlist", from.sql().count_watchlist, from.sql().all_watchlist, to.sql().keep_watchlist, 8, 6},
            {"investigationFiles", from.sql().count_case_files, from.sql().all_case_files, to.sql().keep_case_file, 12,
             10},
            {"profilerHistory", from.sql().count_history, from.sql().all_history, to.sql().copy_history, 4, 2},
        };
        // The file is held for writing while it is read, so its counts stay
        // as they were counted; the server's tables are held against other
        // writers until the copy is counted and committed.
        auto err = from.in_transaction([&]() -> std::optional<std::string> {
            for (auto& t : tables) {
                std::string e;
                t.source = std::stoll(count_of(from, t.count, e));
                if (!e.empty()) return e;
            }
            // An error returned in here becomes the result of the outer transaction as well, so a
            // failure in one table stops the whole move.
            return to.in_transaction([&]() -> std::optional<std::string> {
                // The lock must come before the first count: a row added by another writer between
                // the two counts would break the check at the end of the loop.
                if (auto e = to.execute(to.sql().lock_tables, {})) return e;
                for (std::size_t i = 0; i < std::size(tables); ++i) {
                    auto& t = tables[i];
                    std::string_view target_count = i == 0 ? to.sql().count_watchlist
                                                  : i == 1 ? to.sql().count_case_files
                                                           : to.sql().count_history;
                    std::string e;
                    t.before = std::stoll(count_of(to, target_count, e));
                    if (!e.empty()) return e;
                    std::vector<std::vector<Param>> rows;
                    if (auto r = read_all(from, t.all, t.columns, t.stamp_from, rows)) return r;
                    // The count was taken before the server's transaction began; a differing
                    // number of rows read means the copy wouldn't be the one counted, so the move
                    // stops.
                    if (static_cast<long long>(rows.size()) != t.source)
                        return std::string("the file's ") + t.name + " changed while it was read";
                    for (const auto& params : rows) {
                        long long changed = 0;
                        // changed is 0 for a row the insert leaves out, so copied counts the rows
                        // that were really added.
                        if (auto r = to.execute(t.keep, params, &changed)) return r;
                        t.copied += changed;
                    }
                    t.after = std::stoll(count_of(to, target_count, e));
                    if (!e.empty()) return e;
                    if (t.after != t.before + t.copied)
                        return std::string("the server's ") + t.name + " count is " + std::to_string(t.after) +
                               ", expected " + std::to_string(t.before + t.copied);
                }
                return std::nullopt;
            });
        });
        if (err) return Outcome::failure("Move to the server failed: " + *err);

        // Reached after the copy has succeeded, so a failed move leaves the store setting as it
        // was.
        loaded.config.store = "server";
        if (auto e = save_server_config(loaded.file, loaded.config))
            return Outcome::failure("Moved, but the store setting could not be saved: " + *e);
        Json answer = Json::object();
        for (const auto& t : tables) {
            Json one = Json::object();
            one["inFile"] = t.source;
            one["copied"] = t.copied;
            // The rows that the inserts did not add: 10 in the file and 7 copied gives 3.
            one["alreadyOnServer"] = t.source - t.copied;
            one["onServer"] = t.after;
            answer[t.name] = std::move(one);
        }
        answer["file"] = from.kind() == StoreKind::SharedFile ? "shared" : "private";
        return Outcome::success(std::move(answer));
    });
}

}  // namespace kestrium::db
