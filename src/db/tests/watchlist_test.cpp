/*
 * Runs the watchlist commands by name through call() and checks both the JSON they answer with and
 * the rows they leave in the private database file. Where a test needs stored text that it does
 * not send through a command, it writes the row with query() straight into that file. Such a test
 * first calls db_get_watchlist, because the INSERT needs the table to be there. Several checks
 * compare dumped JSON, so the order of keys counts as well as their values.
 */
#include "db/tests/db_test_support.h"

#include <regex>
#include <thread>

namespace kestrium::db::testing {
namespace {

using Watchlist = DbTest;

// The fraction may be absent or have 3, 6 or 9 digits, and the offset must be spelled +00:00: a
// time ending in Z or in .5+00:00 does not match.
const std::regex kTimestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

TEST_F(Watchlist, EmptyTableListsAsEmptyArray) {
    auto r = call("db_get_watchlist");
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value.dump(), "[]");
}

TEST_F(Watchlist, AddedRowsComeBackNewestFirstInTheRowShape) {
    // The three rows cover notes left out, notes null and notes empty. The first two are stored as
    // NULL and read back as null, while the empty string stays an empty string.
    Json a = {{"id", "w1"}, {"name", "Rahim"}, {"msisdns", {"01711", "\u09e6\u09e7 \"q\"\\"}}, {"imeis", Json::array()}};
    Json b = {{"id", "w2"}, {"name", "Karim"}, {"msisdns", Json::array()}, {"imeis", {"3548"}}, {"notes", nullptr}};
    Json c = {{"id", "w3"}, {"name", ""}, {"msisdns", Json::array()}, {"imeis", Json::array()}, {"notes", ""}};
    for (const auto& args : {a, b, c}) ASSERT_TRUE(call("db_add_watchlist", args).ok);

    auto list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "w3");
    EXPECT_EQ(list[2]["id"], "w1");
    std::vector<std::string> keys;
    // Collecting the keys in iteration order checks the order of the fields too. This is w1, added
    // without notes, so it also shows that the key is present when the value is null.
    for (const auto& [k, v] : list[2].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "msisdns", "imeis", "notes", "createdAt"}));
    EXPECT_EQ(list[2]["msisdns"], a["msisdns"]);
    EXPECT_TRUE(list[2]["notes"].is_null());
    EXPECT_TRUE(list[1]["notes"].is_null());
    EXPECT_EQ(list[0]["notes"], "");
    for (const auto& row : list) EXPECT_TRUE(std::regex_match(row["createdAt"].get<std::string>(), kTimestamp));

    // Lists are stored as compact JSON text, characters outside ASCII as they are.
    EXPECT_EQ(query(private_db(), "SELECT msisdns FROM watchlist WHERE id = 'w1'"),
              std::vector<std::string>{"[\"01711\",\"\u09e6\u09e7 \\\"q\\\"\\\\\"]"});
    // quote() turns NULL into the text NULL and an empty string into ''. Without it, NULL joined
    // with imeis would give NULL and hide the list.
    EXPECT_EQ(query(private_db(), "SELECT quote(notes) || imeis FROM watchlist ORDER BY id"),
              (std::vector<std::string>{"NULL[]", "NULL[\"3548\"]", "''[]"}));
}

TEST_F(Watchlist, AddOfAnExistingIdReplacesTheWholeRow) {
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1", "First")).ok);
    auto first = call("db_get_watchlist").value[0]["createdAt"];
    // The two creation times must differ for the last check, so the clock is given time to move on
    // even if it is written in milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1", "Second")).ok);
    auto list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], "Second");
    EXPECT_NE(list[0]["createdAt"], first);
}

TEST_F(Watchlist, UpdateKeepsCreationTimeAndMissingIdsChangeNothing) {
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1")).ok);
    auto before = call("db_get_watchlist").value[0];
    auto r = call("db_update_watchlist",
                  {{"id", "w1"}, {"name", "Renamed"}, {"msisdns", {"1", "2"}}, {"imeis", {"9"}}, {"notes", "seen"}});
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_TRUE(r.value.is_null());
    auto after = call("db_get_watchlist").value[0];
    EXPECT_EQ(after.dump(), Json({{"id", "w1"}, {"name", "Renamed"}, {"msisdns", {"1", "2"}}, {"imeis", {"9"}},
                                  {"notes", "seen"}, {"createdAt", before["createdAt"]}})
                                .dump());
    // notes left out clears them
    ASSERT_TRUE(call("db_update_watchlist", watchlist_args("w1")).ok);
    EXPECT_TRUE(call("db_get_watchlist").value[0]["notes"].is_null());

    // An update or delete of an unknown id succeeds with null, and an update does not insert the
    // row; the equal dumps prove that w1 was not touched either.
    const std::string snapshot = call("db_get_watchlist").value.dump();
    r = call("db_update_watchlist", watchlist_args("nobody"));
    EXPECT_TRUE(r.ok && r.value.is_null());
    r = call("db_delete_watchlist", {{"id", "nobody"}});
    EXPECT_TRUE(r.ok && r.value.is_null());
    EXPECT_EQ(call("db_get_watchlist").value.dump(), snapshot);

    ASSERT_TRUE(call("db_delete_watchlist", {{"id", "w1"}}).ok);
    EXPECT_EQ(call("db_get_watchlist").value, Json::array());
}

TEST_F(Watchlist, BadArgumentsAreRefusedBeforeAnyDatabaseWork) {
    struct Case { Json args; const char* key; };
    // One wrong element is enough to refuse a list: in the first case the number 2 follows a valid
    // string, and the error names the whole argument.
    const Case cases[] = {
        {{{"id", "w"}, {"name", "n"}, {"msisdns", {"1", 2}}, {"imeis", Json::array()}}, "msisdns"},
        {{{"id", "w"}, {"name", "n"}, {"msisdns", "017"}, {"imeis", Json::array()}}, "msisdns"},
        {{{"id", "w"}, {"name", "n"}, {"msisdns", Json::array()}, {"imeis", Json::array()}, {"notes", 3}}, "notes"},
        {{{"id", 1}, {"name", "n"}, {"msisdns", Json::array()}, {"imeis", Json::array()}}, "id"},
    };
    for (const auto& c : cases) {
        auto r = call("db_add_watchlist", c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error().rfind("invalid args `" + std::string(c.key) + "` for command `db_add_watchlist`: ", 0), 0u)
            << r.error();
    }
    EXPECT_EQ(call("db_update_watchlist", {{"id", "w"}, {"msisdns", Json::array()}, {"imeis", Json::array()}}).error(),
              "invalid args `name` for command `db_update_watchlist`: command db_update_watchlist missing required key name");
    // The file's absence shows that the arguments are checked before the database is opened or
    // created.
    EXPECT_FALSE(fs::exists(private_db()));
}

TEST_F(Watchlist, RowsWrittenByAnotherProgram) {
    ASSERT_TRUE(call("db_get_watchlist").ok);
    query(private_db(),
          "INSERT INTO watchlist (id, name, msisdns, imeis, notes, created_at) VALUES ('x', 'X', 'not json', '{\"a\":1}', NULL, '2030-01-01T00:00:00+00:00')");
    auto list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 1u);
    // Text that does not parse reads as an empty list, but valid JSON of another shape is passed
    // on unchanged, as the object in imeis shows.
    EXPECT_EQ(list[0]["msisdns"], Json::array());
    EXPECT_EQ(list[0]["imeis"], Json({{"a", 1}}));

    // A blob stays a blob in a text column, and this one row makes the whole listing fail although
    // row x is still readable. The index in the message counts from 0, so name is 1.
    query(private_db(), "INSERT INTO watchlist (id, name, msisdns, imeis, notes, created_at) VALUES ('y', x'4142', '[]', '[]', NULL, '2031-01-01T00:00:00+00:00')");
    auto r = call("db_get_watchlist");
    EXPECT_EQ(r.error(), "Row error: Invalid column type Blob at index: 1, name: name");
}

// A list column nested past the limit could not be written back to the page.
TEST_F(Watchlist, StoredListNestedPastTheLimitIsARowError) {
    ASSERT_TRUE(call("db_get_watchlist").ok);
    query(private_db(), "INSERT INTO watchlist (id, name, msisdns, imeis, notes, created_at) VALUES ('x', 'X', '[]', '" + nested_arrays(100000) +
                            "', NULL, '2030-01-01T00:00:00+00:00')");
    // Unlike plain unparsable text, this is not replaced by an empty list. The brackets open one
    // per column, so the 257th, at column 257, is the first past the limit of 256.
    EXPECT_EQ(call("db_get_watchlist").error(),
              "Row error: Invalid JSON: nesting deeper than 256 levels at line 1, column 257");
}

}  // namespace
}  // namespace kestrium::db::testing
