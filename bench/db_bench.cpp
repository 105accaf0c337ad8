// Each database command on both stores, driven through the dispatcher as the
// page drives them, over a watchlist of 100,000 rows and 10,000 case files:
// milliseconds per call on the SQLite file, on the PostgreSQL server, and
// their ratio (server / file).
//
//   db_bench [--watchlist N] [--files N] [--calls N]
//
// The server is the one in KESTRIUM_TEST_POSTGRES (a libpq connection text
// of a user who may create databases; bench/db-bench starts a throw-away
// one); without it only the file store is timed.
#include "db/database.h"
#include "db/server_password.h"
#include "db/server_store.h"
#include "db/timestamp.h"
#include "db/watchlist_store.h"
#include "main/dispatcher.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace kestrium;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Sends one command through the dispatcher and reports whether it succeeded. The task runner given
// to the dispatcher runs each task at once on the calling thread, so the answer has arrived when
// dispatch() returns and a caller can time the whole command around this function.
bool call(const char* cmd, Json args, Json* answer = nullptr) {
    // Static, so the dispatcher and its command table are built on the first call only and later
    // calls reuse them.
    static const Dispatcher d("bench", command_table(), [](std::function<void()> task) { task(); }, HostServices{});
    // args is a copy, so the members added here do not show in the caller's object.
    args["cmd"] = cmd;
    args["callback"] = 1;
    args["error"] = 2;
    args[std::string(kInvokeKeyMember)] = "bench";
    args[std::string(kFrameOriginMember)] = "kestrium://app";
    // Stays false when no answer comes, so a silent command counts as a failure. Success is an
    // answer under id 1, the callback named above; id 2 is the error one.
    bool ok = false;
    d.dispatch(args.dump(), [&](std::uint32_t id, const Json& v) {
        ok = id == 1;
        if (!ok) std::fprintf(stderr, "%s failed: %s\n", cmd, v.dump().substr(0, 300).c_str());
        if (answer) *answer = v;
    });
    return ok;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Builds one watchlist row whose values follow from i alone: i = 5 gives the numbers 01711000005
// and 01811000005 and the IMEI 35100000000005. The offsets keep the digit count constant across
// rows, and the tower number repeats after 97 rows.
Json suspect(const std::string& id, int i) {
    return Json{{"id", id},
                {"name", "Suspect " + std::to_string(i)},
                {"msisdns", {"0171" + std::to_string(1000000 + i), "0181" + std::to_string(1000000 + i)}},
                {"imeis", {"35" + std::to_string(100000000000 + i)}},
                {"notes", "seen near tower " + std::to_string(i % 97)}};
}

// About 1 KB, shaped like a case file of the interface.
Json case_file(int i) {
    // Neighbouring files share phone numbers, because the number is built from i + k: the second
    // suspect of file 5 and the first of file 6 both have 01712000006.
    Json suspects = Json::array();
    for (int k = 0; k < 3; ++k)
        suspects.push_back({{"id", "s" + std::to_string(k)}, {"name", "Person " + std::to_string(k)},
                            {"phone", "0171" + std::to_string(2000000 + i + k)}, {"role", "suspect"}});
    // The timeline day is 1 + i % 9, which stays between 1 and 9 and so fits behind the literal
    // "0": file 13 gives day 05.
    return Json{{"id", "c-" + std::to_string(i)},
                {"caseName", "Case " + std::to_string(i)},
                {"caseNumber", "DMP-" + std::to_string(10000 + i)},
                {"status", "Open"},
                {"assignedOfficer", "Inspector Rahman"},
                {"summary", "Mobile-money fraud reported by several victims in Mirpur; CDR and statements attached."},
                {"suspects", suspects},
                {"tasks", {{{"id", "t1"}, {"title", "Request CDR"}, {"done", false}}}},
                {"timeline", {{{"at", "2026-01-0" + std::to_string(1 + i % 9) + "T10:00:00Z"}, {"what", "Case opened"}}}},
                {"createdAt", "2026-01-01T00:00:00Z"}};
}

// Answers load() from memory with the password it was built with. save() and clear() change
// nothing, so that password holds for the whole run.
class FixedPassword final : public db::ServerPasswordStore {
public:
    explicit FixedPassword(std::string p) : p_(std::move(p)) {}
    std::optional<std::string> load() const override { return p_; }
    std::optional<std::string> save(std::string_view) const override { return "fixed"; }
    std::optional<std::string> clear() const override { return "fixed"; }

private:
    std::string p_;
};

// Rows written straight through the store in one transaction: the case the
// commands are timed on, not itself a command.
bool fill(int watchlist, int files) {
    // Opens whichever store is configured at this moment, so the same function fills the file
    // first and, once main() has switched the store, the server.
    auto open = db::open_configured_database();
    if (!open.ok()) {
        std::fprintf(stderr, "%s\n", open.error.c_str());
        return false;
    }
    auto& c = *open.connection;
    // The callback returns an error text to stop, or nullopt once every row is written; the first
    // failing insert ends the fill.
    auto err = c.in_transaction([&]() -> std::optional<std::string> {
        for (int i = 0; i < watchlist; ++i) {
            Json s = suspect("w-" + std::to_string(i), i);
            db::WatchlistEntry e{s["id"], s["name"], s["msisdns"], s["imeis"], s["notes"].get<std::string>(),
                                 db::utc_timestamp_now()};
            if (auto r = db::insert_watchlist_entry(c, e)) return r;
        }
        for (int i = 0; i < files; ++i) {
            std::string doc = case_file(i).dump();
            // The values are matched to the statement by position, so their order here must follow
            // that of put_case_file. nullopt stands for a column without a value, which differs
            // from the empty string passed further on.
            if (auto r = c.execute(c.sql().put_case_file,
                                   {"c-" + std::to_string(i), "Case", std::nullopt, "Open", std::nullopt, std::nullopt,
                                    "2026-01-01T00:00:00Z", db::utc_timestamp_now(), "", doc, db::writer_name(),
                                    db::utc_timestamp_now()}))
                return r;
        }
        // A thousand searches, whatever the command line says, so the history commands have
        // entries to work on.
        for (int i = 0; i < 1000; ++i)
            if (auto r = c.execute(c.sql().add_history, {"0171" + std::to_string(i), db::utc_timestamp_now(), "bench"}))
                return r;
        return std::nullopt;
    });
    if (err) std::fprintf(stderr, "fill: %s\n", err->c_str());
    return !err;
}

// One row of the final table. seconds is the total over all calls; main() divides it by calls when
// it prints.
struct Timing {
    std::string what;
    int calls;
    double seconds;
};

// Times every command; `tag` keeps the ids of the two stores apart.
bool time_commands(int calls, std::vector<Timing>& out, const fs::path& dir) {
    // Runs body n times and records the total under `what`. The first failure returns false and
    // records nothing; as every use below is chained with `ok &&`, the commands after it are then
    // skipped. main() pairs the two stores' results by position, so the sequence must not depend
    // on the store.
    auto timed = [&](const std::string& what, int n, const std::function<bool(int)>& body) {
        auto t = Clock::now();
        for (int i = 0; i < n; ++i)
            if (!body(i)) return false;
        out.push_back({what, n, seconds_since(t)});
        return true;
    };
    // Listing a whole table is slow next to a single-row command, so it runs three times however
    // large --calls is.
    const int lists = 3;
    Json answer;
    const fs::path shared = dir / "unused-shared.db";
    bool ok = true;
    ok = ok && timed("db_get_visibility_config", calls, [&](int) { return call("db_get_visibility_config", Json::object()); });
    ok = ok && timed("db_set_visibility", calls, [&](int) { return call("db_set_visibility", {{"visibility", "private"}}); });
    ok = ok && timed("db_set_shared_db_path", calls, [&](int) { return call("db_set_shared_db_path", {{"path", shared.string()}}); });
    ok = ok && timed("db_get_watchlist (all rows)", lists, [&](int) { return call("db_get_watchlist", Json::object(), &answer); });
    // answer holds the reply of the last listing, so this shows how many rows the time above
    // stands for.
    std::printf("  watchlist rows listed: %zu\n", answer.size());
    // Add, update and delete work on the same ids, b-0 up to b-(calls - 1), and must run in this
    // order: the update needs the rows to exist, and the delete takes them away again. The prefix
    // keeps them apart from the w- rows of fill().
    ok = ok && timed("db_add_watchlist", calls, [&](int i) { return call("db_add_watchlist", suspect("b-" + std::to_string(i), i)); });
    ok = ok && timed("db_update_watchlist", calls, [&](int i) {
        // Built from i + 1, so the update carries values that differ from those the add stored.
        Json s = suspect("b-" + std::to_string(i), i + 1);
        return call("db_update_watchlist", s);
    });
    ok = ok && timed("db_delete_watchlist", calls, [&](int i) { return call("db_delete_watchlist", {{"id", "b-" + std::to_string(i)}}); });
    ok = ok && timed("db_get_investigation_files (all files)", lists, [&](int) {
        return call("db_get_investigation_files", Json::object(), &answer);
    });
    std::printf("  case files listed: %zu\n", answer.size());
    // The case file travels as JSON text inside the request's JSON, so its quotes are escaped once
    // more on the way. The bc- ids are added, updated and deleted in turn, like the watchlist rows
    // above.
    ok = ok && timed("db_add_investigation_file (~1 KB)", calls, [&](int i) {
        return call("db_add_investigation_file", {{"id", "bc-" + std::to_string(i)}, {"dataJson", case_file(i).dump()}});
    });
    ok = ok && timed("db_update_investigation_file", calls, [&](int i) {
        return call("db_update_investigation_file", {{"id", "bc-" + std::to_string(i)}, {"dataJson", case_file(i + 1).dump()}});
    });
    ok = ok && timed("db_delete_investigation_file", calls, [&](int i) {
        return call("db_delete_investigation_file", {{"id", "bc-" + std::to_string(i)}});
    });
    ok = ok && timed("db_get_entity_profiler_history", calls, [&](int) { return call("db_get_entity_profiler_history", Json::object()); });
    ok = ok && timed("db_add_entity_profiler_history", calls, [&](int i) {
        return call("db_add_entity_profiler_history", {{"searchId", "0191" + std::to_string(i)}});
    });
    // Timed once, since a second call would find the history already empty. It must follow the two
    // history commands above, which work on the filled table.
    ok = ok && timed("db_clear_entity_profiler_history", 1, [&](int) { return call("db_clear_entity_profiler_history", Json::object()); });
    // The migration input gets ids of its own (m- and mc-), so it meets no row written earlier.
    Json watchlist = Json::array(), files = Json::array();
    for (int i = 0; i < 1000; ++i) {
        Json s = suspect("m-" + std::to_string(i), i);
        s["createdAt"] = "2026-01-01T00:00:00.000Z";
        watchlist.push_back(s);
        Json f = case_file(i);
        f["id"] = "mc-" + std::to_string(i);
        files.push_back(f);
    }
    // Turned into text before the clock starts, so the time below does not include building the
    // input.
    const std::string wl = watchlist.dump(), fl = files.dump();
    ok = ok && timed("db_migrate_from_local_storage (1,000 + 1,000)", 1, [&](int) {
        return call("db_migrate_from_local_storage", {{"watchlistJson", wl}, {"investigationFilesJson", fl}});
    });
    ok = ok && timed("db_store_status", calls, [&](int) { return call("db_store_status", Json::object()); });
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int watchlist = 100000, files = 10000, calls = 200;
    // An unknown argument, or a flag with no value after it, is passed over and the default stays.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--watchlist") && i + 1 < argc) watchlist = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--files") && i + 1 < argc) files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--calls") && i + 1 < argc) calls = std::atoi(argv[++i]);
    }
    // mkdtemp() replaces the six X's inside this string, so pattern holds the real directory name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "kestrium-db-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    // Both are set before the first database is opened, so a data directory looked up through the
    // environment lies inside the temporary one and not in the user's home.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::printf("%d watchlist rows, %d case files, 1,000 searches; %d calls per command (lists: 3)\n", watchlist, files,
                calls);

    // The "server" list stays empty when no server is given; the table at the end then shows
    // dashes.
    std::map<std::string, std::vector<Timing>> results;
    std::vector<std::string> order;

    // The file store.
    auto t = Clock::now();
    if (!fill(watchlist, files)) return 1;
    std::printf("file: filled in %.1f s (one transaction)\n", seconds_since(t));
    if (!time_commands(calls, results["file"], dir)) return 1;

    // The server store, in a database of its own.
    const char* server = std::getenv("KESTRIUM_TEST_POSTGRES");
    std::string database;
    // An empty variable counts as not set.
    if (server && *server) {
        // A text libpq cannot parse gives null, which the loop below accepts and leaves cfg empty.
        // Otherwise the array ends with an entry whose keyword is null. Options without a value
        // are left out, so cfg["port"] then reads as an empty string.
        PQconninfoOption* options = PQconninfoParse(server, nullptr);
        std::map<std::string, std::string> cfg;
        for (auto* o = options; o && o->keyword; ++o)
            if (o->val) cfg[o->keyword] = o->val;
        // Only after the loop has copied the values, which belong to the array.
        PQconninfoFree(options);
        // The random suffix lets several runs share one server. The name has only lower-case
        // letters, digits and underscores, so SQL takes it without quotes.
        std::random_device rd;
        database = "kestrium_bench_" + std::to_string(rd());
        PGconn* admin = PQconnectdb(server);
        // template0 lets the new database have an encoding other than that of the server's default
        // template.
        PQclear(PQexec(admin, ("CREATE DATABASE " + database + " ENCODING 'UTF8' TEMPLATE template0").c_str()));
        // Set before the server is configured, because the configuration sent below carries no
        // password.
        db::set_server_password_store(std::make_shared<FixedPassword>(cfg["password"]));
        // The store is switched only if the configuration was accepted; from then on fill() and
        // the timed commands reach the server.
        if (!call("db_set_server_config", {{"host", cfg["host"]}, {"port", cfg["port"]}, {"database", database},
                                           {"user", cfg["user"]}}) ||
            !call("db_set_store", {{"store", "server"}}))
            return 1;
        t = Clock::now();
        if (!fill(watchlist, files)) return 1;
        std::printf("server: filled in %.1f s (one transaction)\n", seconds_since(t));
        // A failure is kept rather than returned here, so both databases are still dropped before
        // the program ends with 1.
        bool ok = time_commands(calls, results["server"], dir);
        // The move of the whole file to the server (a fresh database).
        std::string moved_db = database + "_move";
        PQclear(PQexec(admin, ("CREATE DATABASE " + moved_db + " ENCODING 'UTF8' TEMPLATE template0").c_str()));
        // The server setting now names the empty database and the active store goes back to the
        // file, so the move reads the file as the first round of commands left it.
        call("db_set_server_config", {{"host", cfg["host"]}, {"port", cfg["port"]}, {"database", moved_db}, {"user", cfg["user"]}});
        call("db_set_store", {{"store", "file"}});
        Json answer;
        t = Clock::now();
        if (call("db_move_to_server", Json::object(), &answer))
            std::printf("db_move_to_server: %.2f s for %s\n", seconds_since(t), answer.dump().c_str());
        // Idle connections would hold the databases open. FORCE below ends any that remain, and
        // admin itself is connected to another database.
        db::close_idle_server_connections();
        PQclear(PQexec(admin, ("DROP DATABASE " + database + " WITH (FORCE)").c_str()));
        PQclear(PQexec(admin, ("DROP DATABASE " + moved_db + " WITH (FORCE)").c_str()));
        PQfinish(admin);
        if (!ok) return 1;
    } else {
        std::printf("KESTRIUM_TEST_POSTGRES is not set: the server store is not timed\n");
    }

    std::printf("\n%-48s %12s %12s %8s\n", "command", "file ms", "server ms", "ratio");
    const auto& file = results["file"];
    const auto& srv = results["server"];
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The mean per call in milliseconds: 0.5 s over 200 calls gives 2.5 ms. A server mean of 5
        // ms beside it gives a ratio of 2.00x.
        double f = 1000.0 * file[i].seconds / file[i].calls;
        if (i < srv.size()) {
            double s = 1000.0 * srv[i].seconds / srv[i].calls;
            std::printf("%-48s %12.3f %12.3f %7.2fx\n", file[i].what.c_str(), f, s, s / f);
        } else {
            std::printf("%-48s %12.3f %12s %8s\n", file[i].what.c_str(), f, "-", "-");
        }
    }
    fs::remove_all(dir);
    return 0;
}
