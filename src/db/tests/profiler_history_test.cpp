/*
 * Exercises the commands that record, list and clear the identifiers searched in the entity
 * profiler. Searches are stored through the add command and read back through the list command,
 * which answers a limited number, newest first; direct queries look at the table behind it and
 * plant rows that the commands would not write.
 */
#include "db/tests/db_test_support.h"

namespace kestrium::db::testing {
namespace {

using ProfilerHistory = DbTest;

TEST_F(ProfilerHistory, AnswersTheTenMostRecentNewestFirstWithRepeats) {
    EXPECT_EQ(call("db_get_entity_profiler_history").value.dump(), "[]");
    std::vector<std::string> searched;
    // Twelve searches, the last repeating "id-11", so that a list which merged repeats would show.
    for (int i = 1; i <= 12; ++i) searched.push_back(i == 12 ? "id-11" : "id-" + std::to_string(i));
    for (const auto& s : searched) {
        auto r = call("db_add_entity_profiler_history", {{"searchId", s}});
        ASSERT_TRUE(r.ok && r.value.is_null()) << r.value;
    }
    auto r = call("db_get_entity_profiler_history");
    ASSERT_TRUE(r.ok) << r.error();
    Json expected = Json::array();
    // Indexes 11 down to 2 are the last ten searches: id-11 twice, then id-10 to id-3.
    for (int i = 11; i >= 2; --i) expected.push_back(searched[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.value, expected);
    EXPECT_EQ(r.value[0], "id-11");
    EXPECT_EQ(r.value[1], "id-11");
    // Every search stays in the table; only the answer is limited.
    EXPECT_EQ(query(private_db(), "SELECT count(*) FROM entity_profiler_history"), std::vector<std::string>{"12"});
}

TEST_F(ProfilerHistory, StoresTheIdentifierAsReceived) {
    // Empty text, outer spaces and Bengali digits must come back unaltered; the expected list is
    // in reverse because the newest is first.
    for (const char* s : {"", "  +880 1711  ", "\u09e6\u09e7\u09e8"}) ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", s}}).ok);
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json({"\u09e6\u09e7\u09e8", "  +880 1711  ", ""}));
}

// A row written into the file by another program, longer than any search the
// commands take, is left out of the list; the ten others are answered.
TEST_F(ProfilerHistory, ARowPastTheSearchBoundIsLeftOut) {
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "017"}}).ok);
    query(private_db(), "INSERT INTO entity_profiler_history (search_id, created_at) VALUES "
                        "(zeroblob(0) || printf('%.*c', 5000000, 'x'), '9999-01-01T00:00:00+00:00')");
    query(private_db(), "INSERT INTO entity_profiler_history (search_id, created_at) VALUES "
                        "(printf('%.*c', 1024, 'y'), '9998-01-01T00:00:00+00:00')");
    // Within 1,024 characters but past 1,024 bytes.
    query(private_db(), "INSERT INTO entity_profiler_history (search_id, created_at) VALUES "
                        "(replace(printf('%.*c', 1000, 'z'), 'z', '০'), '9997-01-01T00:00:00+00:00')");
    auto r = call("db_get_entity_profiler_history");
    ASSERT_TRUE(r.ok) << r.error();
    // Exactly 1024 bytes is still within the bound. The row of 1000 Bengali digits takes three
    // bytes each in UTF-8, 3000 in all, and is left out, so the bound counts bytes and not
    // characters.
    EXPECT_EQ(r.value, Json({std::string(1024, 'y'), "017"}));
}

TEST_F(ProfilerHistory, ClearEmptiesAndRowNumbersKeepIncreasing) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "x"}}).ok);
    auto r = call("db_clear_entity_profiler_history");
    ASSERT_TRUE(r.ok && r.value.is_null());
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json::array());
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "y"}}).ok);
    // The three cleared rows had the numbers 1 to 3. SQLite would start again at 1 in an emptied
    // table without AUTOINCREMENT, so the 4 shows that numbers are not reused.
    EXPECT_EQ(query(private_db(), "SELECT id FROM entity_profiler_history"), std::vector<std::string>{"4"});
}

TEST_F(ProfilerHistory, WrongArgumentKeyIsRefusedAndStoresNothing) {
    // search_id is the column's name, while the command expects searchId; the spelling must match
    // exactly.
    auto r = call("db_add_entity_profiler_history", {{"search_id", "0171"}});
    EXPECT_EQ(r.error(),
              "invalid args `searchId` for command `db_add_entity_profiler_history`: command "
              "db_add_entity_profiler_history missing required key searchId");
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json::array());
}

}  // namespace
}  // namespace kestrium::db::testing
