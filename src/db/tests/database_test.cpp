/*
 * Tests how a command gets at an SQLite file: it finds the path in the configuration, makes
 * missing folders, opens the file, brings the tables up to date and only then runs its own
 * statement. The prefix of an error tells which step failed, and the expected texts rest on that
 * order. The tests prepare files directly or through raw sqlite3 handles, run commands, and read
 * the result past the command layer with query(). Two tests without the fixture cover the
 * timestamp format and the file URI.
 */
#include "db/database.h"
#include "db/timestamp.h"
#include "db/tests/db_test_support.h"

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kestrium::db::testing {
namespace {

using Database = DbTest;
using namespace std::chrono;

// Leaves out SQLite's own tables, such as the one that keeps autoincrement numbers, and sorts by
// name so the answer can be compared with kTables.
std::vector<std::string> tables(const fs::path& db) {
    return query(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

const std::vector<std::string> kTables = {"entity_profiler_history", "investigation_files", "watchlist"};

mode_t mode_of(const fs::path& p) {
    // Stays zero if lstat fails, and a mode of 0 matches none of the expected ones, so a missing
    // file fails the test.
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The private database and its folder are the user's alone: a new one, and
// one an older build left at 0755 / 0644 on a shared machine. A shared
// database keeps the mode its administrator gave it.
TEST_F(Database, ThePrivateDatabaseAndItsFolderAreTheUsersAlone) {
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "017"}}).ok);
    const fs::path db = app_dir() / "vantrel_data.db";
    EXPECT_EQ(mode_of(app_dir()), 0700u);
    EXPECT_EQ(mode_of(db), 0600u);
    ::chmod(app_dir().c_str(), 0755);
    ::chmod(db.c_str(), 0644);
    // A command that only reads also narrows the modes again.
    ASSERT_TRUE(call("db_get_entity_profiler_history").ok);
    EXPECT_EQ(mode_of(app_dir()), 0700u);
    EXPECT_EQ(mode_of(db), 0600u);

    const fs::path shared = root / "share" / "unit.db";
    // The folder must be there for db_set_shared_db_path to accept the path. The empty file
    // becomes a database when a command first uses it, and its 0664 has to survive that.
    fs::create_directories(shared.parent_path());
    { std::ofstream(shared) << ""; }
    ::chmod(shared.c_str(), 0664);
    ASSERT_TRUE(call("db_set_shared_db_path", {{"path", shared.string()}}).ok);
    ASSERT_TRUE(call("db_set_visibility", {{"visibility", "shared"}}).ok);
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "018"}}).ok);
    EXPECT_EQ(mode_of(shared), 0664u);
}

TEST(Timestamp, FractionOnlyWhenNeededWithTheFewestExactDigits) {
    // The one-digit hour, minute and second show the padding to two digits. Each case adds its
    // extra to this moment.
    const auto base = sys_days{2026y / December / 15} + 8h + 5min + 9s;
    struct Case { nanoseconds extra; const char* text; };
    // The fraction has three, six or nine digits, the fewest that lose nothing: 120 ms gives .120,
    // 1 us needs .000001 and 5 ns takes all nine.
    const Case cases[] = {
        {0ns, "2026-12-15T08:05:09+00:00"},
        {120ms, "2026-12-15T08:05:09.120+00:00"},
        {1us, "2026-12-15T08:05:09.000001+00:00"},
        {123456us, "2026-12-15T08:05:09.123456+00:00"},
        {5ns, "2026-12-15T08:05:09.000000005+00:00"},
        {999999999ns, "2026-12-15T08:05:09.999999999+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_utc_timestamp(base + c.extra), c.text);
    EXPECT_EQ(format_utc_timestamp(sys_days{1999y / January / 1} + 0ns), "1999-01-01T00:00:00+00:00");
    EXPECT_TRUE(std::regex_match(utc_timestamp_now(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")));
}

TEST_F(Database, FirstCommandCreatesThePrivateFileWithThreeEmptyTables) {
    auto r = call("db_get_investigation_files");
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value, Json::array());
    ASSERT_TRUE(fs::exists(private_db()));
    EXPECT_EQ(tables(private_db()), kTables);
    // SQLite keeps the text of the CREATE statement, so this pins the column order, the defaults
    // and the wording; a change to the statement shows here.
    EXPECT_EQ(query(private_db(), "SELECT sql FROM sqlite_master WHERE name = 'watchlist'"),
              std::vector<std::string>{"CREATE TABLE watchlist (id TEXT PRIMARY KEY, name TEXT NOT NULL, msisdns TEXT "
                                       "NOT NULL, imeis TEXT NOT NULL, notes TEXT, created_at TEXT NOT NULL, "
                                       "version INTEGER NOT NULL DEFAULT 1, written_by TEXT, written_at TEXT)"});
}

TEST_F(Database, MissingFoldersOfTheSharedPathAreCreated) {
    const fs::path shared = root / "a" / "b" / "c" / "team.db";
    // The path goes straight into the configuration; db_set_shared_db_path would refuse it for its
    // missing folder.
    use_shared(shared);
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "0171"}}).ok);
    EXPECT_EQ(tables(shared), kTables);
    EXPECT_FALSE(fs::exists(private_db()));
}

TEST_F(Database, NotADatabaseFailsEveryCommandAndStaysUnchanged) {
    const fs::path shared = root / "notes.txt";
    // The file is longer than a database header but doesn't begin like one. SQLite notices that at
    // the first access, not at opening, so the schema step reports it.
    const std::string content(4096, 'k');
    write_file(shared, content);
    use_shared(shared);
    // The third command carries broken JSON and the last has nothing to migrate, yet both must
    // report the database: it is opened before the contents of the arguments are looked at.
    const std::pair<const char*, Json> commands[] = {
        {"db_get_watchlist", Json::object()},
        {"db_add_watchlist", watchlist_args("w")},
        {"db_add_investigation_file", {{"id", "c"}, {"dataJson", "not json"}}},
        {"db_clear_entity_profiler_history", Json::object()},
        {"db_migrate_from_local_storage", {{"watchlistJson", ""}, {"investigationFilesJson", ""}}},
    };
    for (const auto& [command, args] : commands) {
        auto r = call(command, args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error(), "Schema init failed: file is not a database") << command;
    }
    EXPECT_EQ(read_file(shared), content);
    EXPECT_FALSE(fs::exists(private_db()));
}

TEST_F(Database, UnreachableSharedPathFailsWithoutTouchingThePrivateDatabase) {
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("mine")).ok);
    write_file(root / "plain", "x");
    use_shared(root / "plain" / "share" / "team.db");
    auto r = call("db_add_watchlist", watchlist_args("lost"));
    EXPECT_EQ(r.error().rfind("Create dir failed: ", 0), 0u) << r.error();

    // A folder where the file should be: the engine cannot open it.
    fs::create_directories(root / "dir.db");
    use_shared(root / "dir.db");
    r = call("db_get_watchlist");
    EXPECT_EQ(r.error(), "DB open failed: unable to open database file: " + (root / "dir.db").string());

    // The failed add didn't fall back to the private database, which holds only its earlier row.
    EXPECT_EQ(query(private_db(), "SELECT id FROM watchlist"), std::vector<std::string>{"mine"});
}

// Tables of older builds keep their columns and rows and gain the writer's
// stamp and version; missing tables are added.
TEST_F(Database, ExistingTablesAreKeptAsTheyAreAndMissingOnesAdded) {
    const fs::path shared = root / "legacy.db";
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(shared.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE watchlist (id TEXT PRIMARY KEY, name TEXT NOT NULL, msisdns TEXT NOT NULL, "
                           "imeis TEXT NOT NULL, notes TEXT, created_at TEXT NOT NULL, region TEXT);"
                           "INSERT INTO watchlist VALUES ('old', 'Old', '[]', '[]', NULL, '2020-01-01T00:00:00+00:00', 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    use_shared(shared);
    // Listing is enough to add the missing columns and tables.
    auto r = call("db_get_watchlist");
    ASSERT_TRUE(r.ok) << r.error();
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0]["id"], "old");
    EXPECT_EQ(tables(shared), kTables);
    // The old row gets version 1 and no writer. quote() turns the NULL into text, since a bare
    // NULL would make the whole concatenation NULL: x, 1 and NULL give x1NULL.
    EXPECT_EQ(query(shared, "SELECT region || version || quote(written_by) FROM watchlist"),
              std::vector<std::string>{"x1NULL"});
    // The update raises the version to 2 and names the writer, and region, a column the commands
    // don't know, keeps its x.
    ASSERT_TRUE(call("db_update_watchlist", watchlist_args("old", "Renamed")).ok);
    EXPECT_EQ(query(shared, "SELECT region || version || written_by FROM watchlist"),
              std::vector<std::string>{"x2" + writer_name()});
}

// Marks a database file read-only for the engine itself (a write version
// above 2 in its header), which holds for root as well, unlike file modes.
void mark_read_only(const fs::path& db) {
    std::string bytes = read_file(db);
    // The database header takes the first 100 bytes. A failed assertion leaves only this helper;
    // the calling test runs on.
    ASSERT_GT(bytes.size(), 100u);
    // Byte 18 is the write version; the read version in byte 19 stays, so the file can still be
    // read.
    bytes[18] = 3;
    write_file(db, bytes);
}

TEST_F(Database, ReadOnlyDatabaseListsButRefusesWrites) {
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("kept")).ok);
    const fs::path shared = root / "ro" / "team.db";
    fs::create_directories(shared.parent_path());
    // The copy already has the current tables, so opening it has nothing to write and the listing
    // works.
    fs::copy_file(private_db(), shared);
    mark_read_only(shared);
    use_shared(shared);
    auto list = call("db_get_watchlist");
    ASSERT_TRUE(list.ok) << list.error();
    EXPECT_EQ(list.value.size(), 1u);
    const std::pair<const char*, const char*> writes[] = {
        {"db_add_watchlist", "Insert watchlist failed: attempt to write a readonly database"},
        {"db_delete_watchlist", "Delete watchlist failed: attempt to write a readonly database"},
        {"db_add_entity_profiler_history", "Insert history failed: attempt to write a readonly database"},
    };
    for (const auto& [command, text] : writes) {
        Json args = watchlist_args("kept");
        args["searchId"] = "x";
        EXPECT_EQ(call(command, args).error(), text);
    }

    // Without its tables a read-only file cannot be used at all.
    const fs::path empty = root / "empty.db";
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(empty.c_str(), &h), SQLITE_OK);
    // A new file stays at zero length until something is written; setting user_version writes the
    // first page without making a table.
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    mark_read_only(empty);
    use_shared(empty);
    // Here the tables have to be created, so the failure comes from that step and even a listing
    // fails.
    EXPECT_EQ(call("db_get_watchlist").error(), "Schema init failed: attempt to write a readonly database");
}

TEST_F(Database, TheSharedPathIsAFileNameNeverOpenParameters) {
    // Texts that an engine URI would read as parameters or escapes are part
    // of the name: the data lands in that very file and stays there.
    const fs::path shared = root / "odd dir %41" / "team.db?mode=memory&vfs=unix-none#x";
    use_shared(shared);
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("kept")).ok);
    // As a URI, %41 would be read as A, mode=memory would keep the rows out of the file, and #x
    // would be cut off.
    ASSERT_TRUE(fs::exists(shared));
    EXPECT_EQ(query(shared, "SELECT id FROM watchlist"), std::vector<std::string>{"kept"});
    EXPECT_EQ(call("db_get_watchlist").value.size(), 1u);

    // A URI text is no absolute path: refused, nothing created anywhere.
    const fs::path ro = root / "plain.db";
    for (const std::string& path : {"file:" + ro.string() + "?mode=ro", std::string("relative/team.db")}) {
        EXPECT_EQ(call("db_set_shared_db_path", {{"path", path}}).error(),
                  "Shared database path must be an absolute path: " + path);
        // The check is made again when the path is used, as text in the file has not passed
        // through the set command.
        use_shared(path);  // the same text edited into the file by hand
        EXPECT_EQ(call("db_add_watchlist", watchlist_args("lost")).error(), "Shared database path must be an absolute path: " + path);
    }
    EXPECT_FALSE(fs::exists(ro));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists(app_dir() / "file:"));
    EXPECT_FALSE(fs::exists(private_db()));
}

TEST(SqliteFileUri, EncodesEverythingButUnreservedBytesAndSlashes) {
    EXPECT_EQ(sqlite_file_uri("/srv/share/team.db"), "file:///srv/share/team.db");
    // The percent sign is encoded as well: %41 becomes %2541, which decodes back to %41 and not to
    // A.
    EXPECT_EQ(sqlite_file_uri("/a b/c?mode=ro&x=1#f%41.db"), "file:///a%20b/c%3Fmode%3Dro%26x%3D1%23f%2541.db");
    EXPECT_EQ(sqlite_file_uri("/d\u00e9p\u00f4t/~x_y-z.db"), "file:///d%C3%A9p%C3%B4t/~x_y-z.db");
}

TEST_F(Database, WriteProtectedFileListsButRefusesWrites) {
    if (geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("kept")).ok);
    // Nobody may write now, the owner included. Narrowing the modes of the private database must
    // not give that right back, or the update would succeed.
    fs::permissions(private_db(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(call("db_get_watchlist").value.size(), 1u);
    EXPECT_EQ(call("db_update_watchlist", watchlist_args("kept", "New")).error(),
              "Update watchlist failed: attempt to write a readonly database");
    EXPECT_EQ(call("db_get_watchlist").value[0]["name"], "Suspect");
}

TEST_F(Database, ConcurrentWritersBothSucceed) {
    constexpr int kPerWriter = 40;
    std::atomic<int> failures{0};
    // Written only by the thread that finds the failure count at zero, and read after both have
    // ended, so it needs no lock.
    std::string first_failure;
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < kPerWriter; ++i) {
            auto r = call("db_add_watchlist", watchlist_args(prefix + std::to_string(i)));
            auto h = call("db_add_entity_profiler_history", {{"searchId", prefix}});
            if (!r.ok || !h.ok) {
                if (failures++ == 0) first_failure = r.ok ? h.error() : r.error();
            }
        }
    };
    ASSERT_TRUE(call("db_get_watchlist").ok);  // create the file before the race
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0) << first_failure;
    // 40 ids for each of two prefixes make 80 rows; the history has as many, since equal search
    // texts are kept as separate rows.
    EXPECT_EQ(call("db_get_watchlist").value.size(), 2u * kPerWriter);
    EXPECT_EQ(query(private_db(), "SELECT count(*) FROM entity_profiler_history"),
              std::vector<std::string>{std::to_string(2 * kPerWriter)});
}

TEST_F(Database, WaitsForALockAndGivesUpAfterTheBusyTimeout) {
    ASSERT_TRUE(call("db_get_watchlist").ok);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(private_db().c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Released after a short while: the command waits and then succeeds.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto r = call("db_add_watchlist", watchlist_args("waited"));
    // The handle is used again below, so the other thread has to be done with it first.
    release.join();
    EXPECT_TRUE(r.ok) << r.error();

    // A write lock held for longer than the timeout: the schema can still be
    // read, the statement fails with the command's prefix, nothing is written.
    ASSERT_EQ(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto start = steady_clock::now();
    r = call("db_delete_watchlist", {{"id", "waited"}});
    auto waited = steady_clock::now() - start;
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    EXPECT_EQ(r.error(), "Delete watchlist failed: database is locked");
    // At least 4.9 seconds must pass: a quicker answer would mean the command gave up without
    // waiting out the timeout.
    EXPECT_GE(waited, 4900ms);
    EXPECT_EQ(call("db_get_watchlist").value.size(), 1u);
}

}  // namespace
}  // namespace kestrium::db::testing
