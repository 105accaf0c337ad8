/*
 * Exercises the command that takes a watchlist and a list of investigation files as two JSON
 * texts, writes their elements to the database and answers how many it wrote. migrate() passes
 * both texts, and the tests then compare the count with the rows read by query() or the list
 * commands. The two texts are handled independently: a bad element or a bad text lowers the count
 * but does not turn the answer into an error.
 */
#include "db/tests/db_test_support.h"

namespace kestrium::db::testing {
namespace {

using Migration = DbTest;

// An empty text means that this part has nothing to migrate, which lets a test exercise one part
// alone.
Reply migrate(const std::string& watchlist, const std::string& files) {
    return call("db_migrate_from_local_storage", {{"watchlistJson", watchlist}, {"investigationFilesJson", files}});
}

TEST_F(Migration, NothingToMigrateStillCreatesTheDatabase) {
    auto r = migrate("", "");
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value.dump(), R"({"migrated":0})");
    // SQLite keeps tables of its own under names starting with sqlite_, such as the one behind
    // AUTOINCREMENT; the filter leaves them out of the count.
    EXPECT_EQ(query(private_db(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
              std::vector<std::string>{"3"});
}

TEST_F(Migration, WatchlistElementsAreSkippedOrWrittenByTheirMembers) {
    // An element needs a text id, a text name and both list members, so "no-msisdns", 42,
    // "no-name" and the bare string are skipped. A list member only has to be present: null and
    // "3548" are stored as []. Entries that are not text are dropped, so ["017", 18, "019", null]
    // becomes ["017","019"], and the numeric notes become NULL.
    const std::string watchlist = R"([
        {"id": "no-msisdns", "name": "A", "imeis": []},
        {"id": "null-lists", "name": "B", "msisdns": null, "imeis": "3548", "notes": 5},
        {"id": "mixed", "name": "C", "msisdns": ["017", 18, "019", null], "imeis": [], "notes": "n",
         "createdAt": "2023-05-06T07:08:09.123Z", "isShared": true, "isOwner": false},
        {"id": 42, "name": "D", "msisdns": [], "imeis": []},
        {"id": "no-name", "msisdns": [], "imeis": []},
        "not an object",
        {"id": "dup", "name": "first", "msisdns": [], "imeis": []},
        {"id": "dup", "name": "second", "msisdns": [], "imeis": []}
    ])";
    auto r = migrate(watchlist, "");
    ASSERT_TRUE(r.ok) << r.error();
    // Four writes but three rows: both "dup" elements count, and the second replaces the first.
    EXPECT_EQ(r.value, Json({{"migrated", 4}}));
    EXPECT_EQ(query(private_db(), "SELECT id || ' ' || name || ' ' || msisdns || ' ' || imeis || ' ' || quote(notes) "
                                  "FROM watchlist ORDER BY id"),
              (std::vector<std::string>{"dup second [] [] NULL", "mixed C [\"017\",\"019\"] [] 'n'",
                                        "null-lists B [] [] NULL"}));
    EXPECT_EQ(query(private_db(), "SELECT created_at FROM watchlist WHERE id = 'mixed'"),
              std::vector<std::string>{"2023-05-06T07:08:09.123Z"});
}

TEST_F(Migration, CaseFilesAreStoredAsCompactTextWithDefaults) {
    // Unlike the add command, which keeps the text as received, migration writes each element out
    // again: 1.50 becomes 1.5, the escapes become é and /, and the spaces go, while "b" stays
    // before "a". The elements without a text id are skipped, which leaves two.
    const std::string files = "[{\"id\": \"c1\", \"summary\": \"\u09b8\u09be\", \"n\": 1.50, \"e\": \"\\u00e9\\/\","
                              " \"tasks\": [ {\"b\": 1, \"a\": 2} ]},"
                              " {\"caseName\": \"no id\"}, {\"id\": 7}, [1], {\"id\": \"c2\", \"caseName\": \"Two\"}]";
    auto r = migrate("", files);
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value, Json({{"migrated", 2}}));
    EXPECT_EQ(query(private_db(), "SELECT case_name || ' ' || data_json FROM investigation_files ORDER BY id"),
              (std::vector<std::string>{
                  "Untitled {\"id\":\"c1\",\"summary\":\"\u09b8\u09be\",\"n\":1.5,\"e\":\"\u00e9/\",\"tasks\":[{\"b\":1,\"a\":2}]}",
                  "Two {\"id\":\"c2\",\"caseName\":\"Two\"}"}));
}

TEST_F(Migration, AnUnusablePartIsSkippedWholeAndTheOtherStillRuns) {
    const std::string one_file = R"([{"id": "c1"}])";
    const std::string one_suspect = R"([{"id": "w1", "name": "A", "msisdns": [], "imeis": []}])";
    // A lone object is not taken as a list of one, although it would be a valid element; only the
    // other part's single element is counted.
    EXPECT_EQ(migrate(R"({"id": "w1", "name": "A", "msisdns": [], "imeis": []})", one_file).value, Json({{"migrated", 1}}));
    EXPECT_EQ(migrate("[{broken", one_file).value, Json({{"migrated", 1}}));
    EXPECT_EQ(migrate(one_suspect, "{\"id\": \"c1\"}").value, Json({{"migrated", 1}}));
    EXPECT_EQ(migrate(one_suspect, "not json").value, Json({{"migrated", 1}}));
    // Nested past the limit: unusable as a whole, like any text that does not parse.
    EXPECT_EQ(migrate(one_suspect, R"([{"id": "c1", "deep": )" + nested_arrays(100000) + "}]").value,
              Json({{"migrated", 1}}));
    EXPECT_EQ(migrate("[" + nested_arrays(300) + "]", one_file).value, Json({{"migrated", 1}}));
}

TEST_F(Migration, RunningTwiceCountsAgainAndKeepsOneRowPerId) {
    const std::string watchlist = R"([{"id": "w1", "name": "A", "msisdns": [], "imeis": []},
                                      {"id": "w2", "name": "B", "msisdns": [], "imeis": []}])";
    const std::string files = R"([{"id": "c1"}, {"id": "c2"}, {"id": "c3"}])";
    // The count is of writes, not of new rows: 2 + 3 gives 5 on both runs, while the tables stay
    // at two and three rows.
    EXPECT_EQ(migrate(watchlist, files).value, Json({{"migrated", 5}}));
    EXPECT_EQ(migrate(watchlist, files).value, Json({{"migrated", 5}}));
    EXPECT_EQ(call("db_get_watchlist").value.size(), 2u);
    EXPECT_EQ(call("db_get_investigation_files").value.size(), 3u);
}

TEST_F(Migration, FailedInsertsOnlyLowerTheCount) {
    // The empty migration creates the database file, which query() needs before it can swap the
    // table.
    ASSERT_TRUE(migrate("", "").ok);
    // Another program's stricter table refuses some rows.
    query(private_db(), "DROP TABLE watchlist");
    // The command works with the table it finds. The row named 'bad' breaks the CHECK and its
    // insert fails, yet the next one is still written, so the count is 1.
    query(private_db(), "CREATE TABLE watchlist (id TEXT PRIMARY KEY, name TEXT NOT NULL CHECK (name <> 'bad'), "
                        "msisdns TEXT NOT NULL, imeis TEXT NOT NULL, notes TEXT, created_at TEXT NOT NULL)");
    auto r = migrate(R"([{"id": "1", "name": "bad", "msisdns": [], "imeis": []},
                         {"id": "2", "name": "ok", "msisdns": [], "imeis": []}])", "");
    EXPECT_EQ(r.value, Json({{"migrated", 1}}));
}

TEST_F(Migration, BothArgumentsAreRequired) {
    EXPECT_EQ(call("db_migrate_from_local_storage", {{"watchlistJson", ""}}).error(),
              "invalid args `investigationFilesJson` for command `db_migrate_from_local_storage`: command "
              "db_migrate_from_local_storage missing required key investigationFilesJson");
    // The arguments are checked before the database is opened, so a refused call does not even
    // create the file.
    EXPECT_FALSE(fs::exists(private_db()));
}

}  // namespace
}  // namespace kestrium::db::testing
