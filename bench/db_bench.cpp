// Throughput of the database commands, driven through the dispatcher as the
// page drives them: adds and lists with 10,000 watchlist rows and 10,000 case
// files, the cost of one open (connection + schema), and the migration.
//
//   db_bench [--rows N] [--dir FOLDER]   (default 10000 rows, a fresh temporary folder)
#include "db/database.h"
#include "main/dispatcher.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace kestrium;
using Clock = std::chrono::steady_clock;

namespace {

bool call(const Dispatcher& d, const char* cmd, Json args, Json* answer = nullptr) {
    args["cmd"] = cmd;
    args["callback"] = 1;
    args["error"] = 2;
    args[std::string(kInvokeKeyMember)] = "bench";
    args[std::string(kFrameOriginMember)] = "kestrium://app";
    bool ok = false;
    d.dispatch(args.dump(), [&](std::uint32_t id, const Json& v) {
        ok = id == 1;
        if (!ok) std::fprintf(stderr, "%s failed: %s\n", cmd, v.dump().c_str());
        if (answer) *answer = v;
    });
    return ok;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Json suspect(int i) {
    return Json{{"id", "w-" + std::to_string(i)},
                {"name", "Suspect " + std::to_string(i)},
                {"msisdns", {"0171" + std::to_string(1000000 + i), "0181" + std::to_string(1000000 + i)}},
                {"imeis", {"35" + std::to_string(100000000000 + i)}},
                {"notes", "seen near tower " + std::to_string(i % 97)}};
}

// About 1 KB, shaped like a case file of the interface.
Json case_file(int i) {
    Json suspects = Json::array();
    for (int k = 0; k < 3; ++k)
        suspects.push_back({{"id", "s" + std::to_string(k)}, {"name", "Person " + std::to_string(k)},
                            {"phone", "0171" + std::to_string(2000000 + i + k)}, {"role", "suspect"}});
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

void report(const char* what, int n, double secs) {
    std::printf("%-58s %8d in %8.3f s  = %10.1f /s  (%.3f ms each)\n", what, n, secs, n / secs, 1000.0 * secs / n);
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 10000;
    std::filesystem::path dir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    }
    bool temporary = dir.empty();
    if (temporary) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrium-db-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        dir = pattern;
    }
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    Dispatcher d("bench", command_table(), [](std::function<void()> task) { task(); }, HostServices{});
    std::printf("database folder: %s/data/com.vantrel.kestrium, %d rows\n", dir.c_str(), rows);

    // Open + schema on an existing file, without any statement of a command.
    if (!call(d, "db_get_watchlist", Json::object())) return 1;
    const int opens = 1000;
    auto t = Clock::now();
    for (int i = 0; i < opens; ++i)
        if (!db::open_configured_database().ok()) return 1;
    report("open (config read + connection + schema)", opens, seconds_since(t));
    t = Clock::now();
    for (int i = 0; i < opens; ++i)
        if (!call(d, "db_get_entity_profiler_history", Json::object())) return 1;
    report("db_get_entity_profiler_history (empty)", opens, seconds_since(t));

    t = Clock::now();
    for (int i = 0; i < rows; ++i)
        if (!call(d, "db_add_watchlist", suspect(i))) return 1;
    report("db_add_watchlist", rows, seconds_since(t));

    const int lists = 20;
    Json answer;
    t = Clock::now();
    for (int i = 0; i < lists; ++i)
        if (!call(d, "db_get_watchlist", Json::object(), &answer)) return 1;
    report(("db_get_watchlist (" + std::to_string(answer.size()) + " rows)").c_str(), lists, seconds_since(t));

    t = Clock::now();
    for (int i = 0; i < rows; ++i)
        if (!call(d, "db_add_investigation_file", {{"id", "c-" + std::to_string(i)}, {"dataJson", case_file(i).dump()}}))
            return 1;
    report("db_add_investigation_file (~1 KB documents)", rows, seconds_since(t));

    t = Clock::now();
    for (int i = 0; i < lists; ++i)
        if (!call(d, "db_get_investigation_files", Json::object(), &answer)) return 1;
    report(("db_get_investigation_files (" + std::to_string(answer.size()) + " files)").c_str(), lists,
           seconds_since(t));

    // Migration into a fresh private database.
    std::filesystem::remove(dir / "data" / "com.vantrel.kestrium" / "vantrel_data.db");
    Json watchlist = Json::array();
    Json files = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json s = suspect(i);
        s["createdAt"] = "2026-01-01T00:00:00.000Z";
        watchlist.push_back(s);
        files.push_back(case_file(i));
    }
    const std::string watchlist_text = watchlist.dump();
    const std::string files_text = files.dump();
    Json migrated;
    t = Clock::now();
    if (!call(d, "db_migrate_from_local_storage", {{"watchlistJson", watchlist_text}, {"investigationFilesJson", ""}},
              &migrated))
        return 1;
    report(("db_migrate_from_local_storage: watchlist, migrated " + migrated["migrated"].dump()).c_str(), 1,
           seconds_since(t));
    t = Clock::now();
    if (!call(d, "db_migrate_from_local_storage", {{"watchlistJson", ""}, {"investigationFilesJson", files_text}},
              &migrated))
        return 1;
    report(("db_migrate_from_local_storage: case files, migrated " + migrated["migrated"].dump()).c_str(), 1,
           seconds_since(t));

    if (temporary) std::filesystem::remove_all(dir);
    return 0;
}
