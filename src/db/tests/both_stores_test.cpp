// Every database command answers the same on the file and on the server.
#include "db/tests/both_stores.h"

#include "db/arg_limits.h"

#include <map>
#include <regex>
#include <thread>

namespace kestrium::db::testing {
namespace {

using Commands = BothStores;

// The fraction is absent or has three, six or nine digits, and the offset is +00:00, not Z. It is
// used with regex_match, so the whole text has to fit.
const std::regex kTimestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");

// Hands the document over as raw text and returns the reply unjudged, so the tests can also pass
// broken JSON and look at the error.
Reply add_file(const std::string& id, const std::string& document) {
    return call("db_add_investigation_file", {{"id", id}, {"dataJson", document}});
}

TEST_P(Commands, WatchlistRowsComeBackNewestFirstInTheRowShape) {
    EXPECT_EQ(call("db_get_watchlist").value.dump(), "[]");
    // The three rows differ in their notes: left out here, null in the second, empty in the third.
    // The second number carries Bengali digits, a quote and a backslash, to show that a list
    // survives its way into the text column and back.
    Json a = {{"id", "w1"}, {"name", "Rahim"}, {"msisdns", {"01711", "\u09e6\u09e7 \"q\"\\"}}, {"imeis", Json::array()}};
    Json b = {{"id", "w2"}, {"name", "Karim"}, {"msisdns", Json::array()}, {"imeis", {"3548"}}, {"notes", nullptr}};
    Json c = {{"id", "w3"}, {"name", ""}, {"msisdns", Json::array()}, {"imeis", Json::array()}, {"notes", ""}};
    for (const auto& args : {a, b, c}) {
        auto r = call("db_add_watchlist", args);
        ASSERT_TRUE(r.ok && r.value.is_null()) << r.value;
        // Keeps the creation times apart; rows sharing one stamp would have no certain order for
        // the newest-first checks below.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto list = call("db_get_watchlist");
    ASSERT_TRUE(list.ok) << list.error();
    ASSERT_EQ(list.value.size(), 3u);
    EXPECT_EQ(list.value[0]["id"], "w3");
    EXPECT_EQ(list.value[2]["id"], "w1");
    std::vector<std::string> keys;
    for (const auto& [k, v] : list.value[2].items()) keys.push_back(k);
    // The order counts as well as the names, and notes is listed even though this row was added
    // without it.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "msisdns", "imeis", "notes", "createdAt"}));
    EXPECT_EQ(list.value[2]["msisdns"], a["msisdns"]);
    EXPECT_TRUE(list.value[1]["notes"].is_null());
    EXPECT_EQ(list.value[0]["notes"], "");
    for (const auto& row : list.value) EXPECT_TRUE(std::regex_match(row["createdAt"].get<std::string>(), kTimestamp));
    // The column holds compact JSON: the Bengali digits stay as plain UTF-8, and only the quote
    // and the backslash are escaped.
    EXPECT_EQ(store_query("SELECT msisdns FROM watchlist WHERE id = 'w1'"),
              std::vector<std::string>{"[\"01711\",\"\u09e6\u09e7 \\\"q\\\"\\\\\"]"});

    // Update keeps the creation time; a missing id changes nothing; add replaces whole.
    auto created = list.value[2]["createdAt"];
    ASSERT_TRUE(call("db_update_watchlist", {{"id", "w1"}, {"name", "Renamed"}, {"msisdns", {"1", "2"}},
                                             {"imeis", {"9"}}, {"notes", "seen"}}).ok);
    auto after = call("db_get_watchlist").value[2];
    // Comparing dumps checks the member order too. The row is still found at index 2, so an update
    // doesn't move it up the list.
    EXPECT_EQ(after.dump(), Json({{"id", "w1"}, {"name", "Renamed"}, {"msisdns", {"1", "2"}}, {"imeis", {"9"}},
                                  {"notes", "seen"}, {"createdAt", created}}).dump());
    const std::string snapshot = call("db_get_watchlist").value.dump();
    // A missing id is no error: the answer is null as for a success, and only the unchanged
    // snapshot shows that nothing was written.
    EXPECT_TRUE(call("db_update_watchlist", watchlist_args("nobody")).value.is_null());
    EXPECT_TRUE(call("db_delete_watchlist", {{"id", "nobody"}}).value.is_null());
    EXPECT_EQ(call("db_get_watchlist").value.dump(), snapshot);
    // The new creation time has to be later than that of w3, or the re-added row might not come
    // first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1", "Again")).ok);
    list = call("db_get_watchlist");
    EXPECT_EQ(list.value[0]["name"], "Again");
    EXPECT_NE(list.value[0]["createdAt"], created);
    for (const char* id : {"w1", "w2", "w3"}) ASSERT_TRUE(call("db_delete_watchlist", {{"id", id}}).ok);
    EXPECT_EQ(call("db_get_watchlist").value, Json::array());
}

// Each case file is held twice, as the text that was sent and as columns taken from it. The test
// checks both, and which defaults stand in for members that are missing or not text.
TEST_P(Commands, CaseFilesKeepTheDocumentAndMirrorTheirColumns) {
    // The uneven spacing and the line break have to come back from data_json byte for byte, so the
    // text can't be parsed and written out anew on its way in.
    const std::string doc =
        "{ \"summary\": \"S\",\n \"caseName\": \"Dhaka fraud\", \"status\": \"Closed\", \"caseNumber\": \"C-1\","
        " \"createdAt\": \"2024-01-02T03:04:05Z\", \"updatedAt\": \"2024-02-01T00:00:00Z\", \"suspects\": [{\"z\": 1, \"a\": 2}] }";
    // The id inside the document is ignored: the row is filed under c2, the id of the call. A null
    // name becomes Untitled, the number 3 as status becomes Open, and an empty folder name stays
    // empty.
    const std::string bare = R"({"id": "other", "caseName": null, "status": 3, "folderName": ""})";
    ASSERT_TRUE(add_file("c1", doc).ok);
    ASSERT_TRUE(add_file("c2", bare).ok);
    ASSERT_TRUE(add_file("arr", "[1, 2]").ok);
    EXPECT_EQ(store_query("SELECT data_json FROM investigation_files WHERE id = 'c1'"), std::vector<std::string>{doc});
    // A concatenation with NULL is NULL as a whole, hence the coalesce calls. The summary has
    // none, so the match also proves that a missing summary is stored as empty text.
    EXPECT_EQ(store_query("SELECT case_name || '|' || coalesce(case_number, 'NULL') || '|' || status || '|' || "
                          "coalesce(folder_name, 'NULL') || '|' || summary FROM investigation_files WHERE id = 'c2'"),
              std::vector<std::string>{"Untitled|NULL|Open||"});
    auto list = call("db_get_investigation_files");
    ASSERT_TRUE(list.ok) << list.error();
    ASSERT_EQ(list.value.size(), 3u);
    EXPECT_EQ(list.value[2].dump(), Json::parse(doc).dump());  // member order kept, oldest updatedAt last

    // Update without updatedAt moves the file to the top; createdAt stays.
    ASSERT_TRUE(call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName": "Moved"})"}}).ok);
    EXPECT_EQ(call("db_get_investigation_files").value[0], Json::parse(R"({"caseName": "Moved"})"));
    EXPECT_EQ(store_query("SELECT created_at FROM investigation_files WHERE id = 'c1'"),
              std::vector<std::string>{"2024-01-02T03:04:05Z"});

    // Bad JSON is refused with its line and column and writes nothing.
    const std::string before = call("db_get_investigation_files").value.dump();
    // The second line starts with two blanks, so the first bad character stands in column 3.
    auto r = add_file("c9", "{\"caseName\": \n  oops}");
    // rfind from position 0 gives 0 only when the text starts this way; the rest of the parser's
    // message is left open.
    EXPECT_EQ(r.error().rfind("Invalid JSON: parse error at line 2, column 3", 0), 0u) << r.error();
    r = call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", "{} trailing"}});
    EXPECT_EQ(r.error().rfind("Invalid JSON: ", 0), 0u) << r.error();
    EXPECT_TRUE(call("db_update_investigation_file", {{"id", "nobody"}, {"dataJson", "{}"}}).value.is_null());
    EXPECT_EQ(call("db_get_investigation_files").value.dump(), before);
    ASSERT_TRUE(call("db_delete_investigation_file", {{"id", "c1"}}).ok);
    EXPECT_EQ(call("db_get_investigation_files").value.size(), 2u);
}

// The limit of ten belongs to the reading, not to the table: twelve rows are written and all
// twelve stay stored.
TEST_P(Commands, ProfilerHistoryAnswersTheTenNewestAndClears) {
    EXPECT_EQ(call("db_get_entity_profiler_history").value.dump(), "[]");
    for (int i = 1; i <= 12; ++i) {
        // The twelfth round sends id-11 again. No pause parts the writes, so the order has to hold
        // for rows written back to back.
        auto r = call("db_add_entity_profiler_history", {{"searchId", i == 12 ? "id-11" : "id-" + std::to_string(i)}});
        ASSERT_TRUE(r.ok && r.value.is_null()) << r.value;
    }
    // A repeated search is kept as a row of its own: id-11 twice, then id-10 down to id-3, makes
    // ten.
    Json expected = {"id-11", "id-11", "id-10", "id-9", "id-8", "id-7", "id-6", "id-5", "id-4", "id-3"};
    EXPECT_EQ(call("db_get_entity_profiler_history").value, expected);
    EXPECT_EQ(store_query("SELECT count(*) FROM entity_profiler_history"), std::vector<std::string>{"12"});
    ASSERT_TRUE(call("db_clear_entity_profiler_history").value.is_null());
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json::array());
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "\u09e6 +880 "}}).ok);
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json({"\u09e6 +880 "}));
    // Clearing doesn't reset the numbering: after ids 1 to 12 the next row gets 13.
    EXPECT_EQ(store_query("SELECT id FROM entity_profiler_history"), std::vector<std::string>{"13"});
}

TEST_P(Commands, MigrationWritesTheUsableElementsAndCountsThem) {
    // The first element is skipped for want of msisdns, the fourth because its id is a number. An
    // msisdns list that is null is still taken and stored as empty.
    const std::string watchlist = R"([
        {"id": "no-msisdns", "name": "A", "imeis": []},
        {"id": "null-lists", "name": "B", "msisdns": null, "imeis": "3548"},
        {"id": "mixed", "name": "C", "msisdns": ["017", 18, "019"], "imeis": [], "createdAt": "2023-05-06T07:08:09.123Z"},
        {"id": 42, "name": "D", "msisdns": [], "imeis": []},
        {"id": "dup", "name": "first", "msisdns": [], "imeis": []},
        {"id": "dup", "name": "second", "msisdns": [], "imeis": []}])";
    const std::string files = R"([{"id": "f1", "caseName": "X", "n": 1.5}, {"caseName": "no id"}, 7])";
    auto r = call("db_migrate_from_local_storage", {{"watchlistJson", watchlist}, {"investigationFilesJson", files}});
    ASSERT_TRUE(r.ok) << r.error();
    // The count is of writes, not of rows: null-lists, mixed and both dup elements make four, and
    // f1 makes five, though the watchlist ends with three rows.
    EXPECT_EQ(r.value.dump(), R"({"migrated":5})");
    auto list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 3u);
    std::map<std::string, Json> by_id;
    for (const auto& row : list) by_id[row["id"].get<std::string>()] = row;
    EXPECT_EQ(by_id["mixed"]["msisdns"], Json({"017", "019"}));
    EXPECT_EQ(by_id["dup"]["name"], "second");
    EXPECT_EQ(by_id["null-lists"]["msisdns"], Json::array());
    // Migrated documents are written out anew in compact form, unlike the text of
    // db_add_investigation_file, which is kept as sent.
    EXPECT_EQ(store_query("SELECT data_json FROM investigation_files"),
              std::vector<std::string>{R"({"id":"f1","caseName":"X","n":1.5})"});
    // An object in place of the array, or an empty text, counts as nothing to migrate, not as an
    // error.
    r = call("db_migrate_from_local_storage", {{"watchlistJson", "{}"}, {"investigationFilesJson", ""}});
    EXPECT_EQ(r.value.dump(), R"({"migrated":0})");
}

// Rows carry who wrote them and when; an update that names the version it
// read does not overwrite a newer one.
TEST_P(Commands, AStaleVersionIsAConflictNamingTheLastWriter) {
    // The server names its login role; the file store the desk's user and machine.
    const std::string writer = on_server() ? server.user : writer_name();
    ASSERT_TRUE(add_file("c1", R"({"caseName": "First"})").ok);
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1")).ok);
    auto files = call("db_get_investigation_files", {{"withVersions", true}});
    ASSERT_TRUE(files.ok) << files.error();
    ASSERT_EQ(files.value.size(), 1u);
    // The flag wraps each case file: the stamp stands beside the document, not in it.
    const Json& stamped = files.value[0];
    EXPECT_EQ(stamped["id"], "c1");
    EXPECT_EQ(stamped["version"], 1);
    EXPECT_EQ(stamped["writtenBy"], writer);
    EXPECT_TRUE(std::regex_match(stamped["writtenAt"].get<std::string>(), kTimestamp));
    EXPECT_EQ(stamped["document"], Json::parse(R"({"caseName": "First"})"));
    // Without the flag the list is as it always was.
    EXPECT_EQ(call("db_get_investigation_files").value, Json::array({Json::parse(R"({"caseName": "First"})")}));

    // Two investigators read version 1; the first save wins, the second is told.
    auto first = call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName": "A's"})"}, {"version", 1}});
    ASSERT_TRUE(first.ok) << first.error();
    // Read after the winning save, since the conflict text must carry that save's time.
    auto stamp = call("db_get_investigation_files", {{"withVersions", true}}).value[0];
    EXPECT_EQ(stamp["version"], 2);
    // The stale version is sent as text. The answer is a conflict, not a refused argument, so
    // digits in quotes count as a number.
    auto second = call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName": "B's"})"}, {"version", "1"}});
    EXPECT_EQ(second.error(), "Update investigation file failed: changed by " + writer + " at " +
                                  stamp["writtenAt"].get<std::string>() + "; reload it");
    EXPECT_EQ(call("db_get_investigation_files").value[0]["caseName"], "A's");
    // Reloaded, B names version 2 and saves.
    ASSERT_TRUE(call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName": "B's"})"}, {"version", 2}}).ok);
    EXPECT_EQ(call("db_get_investigation_files").value[0]["caseName"], "B's");

    auto rows = call("db_get_watchlist", {{"withVersions", true}}).value;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["version"], 1);
    EXPECT_EQ(rows[0]["writtenBy"], writer);
    Json update = watchlist_args("w1", "Renamed");
    // The same arguments are sent twice: the first call raises the row's version, so the 1 still
    // in them is stale for the second.
    update["version"] = 1;
    ASSERT_TRUE(call("db_update_watchlist", update).ok);
    update["name"] = "Lost";
    auto conflict = call("db_update_watchlist", update);
    EXPECT_EQ(conflict.error().rfind("Update watchlist failed: changed by " + writer + " at ", 0), 0u)
        << conflict.error();
    EXPECT_EQ(call("db_get_watchlist").value[0]["name"], "Renamed");
    // A version for a row that is gone changes nothing, as every update of a missing id.
    update["id"] = "nobody";
    EXPECT_TRUE(call("db_update_watchlist", update).value.is_null());
    // A version that is no whole number is refused by the dispatcher.
    for (const Json& bad : {Json("1; DROP TABLE watchlist"), Json(-1), Json(1.5), Json(18446744073709551615ull)}) {
        // The id is still nobody, which with a usable version answers null, so the refusal comes
        // before the row is looked for. The last value, 2^64 - 1, is whole but too large for a
        // signed 64-bit number.
        update["version"] = bad;
        EXPECT_EQ(call("db_update_watchlist", update).error(),
                  "invalid args `version` for command `db_update_watchlist`: a version is a whole number")
            << bad.dump();
    }
}

TEST_P(Commands, OversizedTextsAreRefusedBeforeAnythingIsStored) {
    const std::string big(limits::kNotes + 1, 'n');
    Json args = watchlist_args("w1");
    args["notes"] = big;
    EXPECT_EQ(call("db_add_watchlist", args).error(), "Argument `notes` is too long (65537 bytes; at most 65536)");
    args = watchlist_args("w1");
    args["msisdns"] = Json::array();
    // The loop runs up to and including the limit, which gives 1001 items for a limit of 1000.
    for (std::size_t i = 0; i <= limits::kListItems; ++i) args["msisdns"].push_back("0");
    // No row w1 exists, and an update of a missing id answers null, so the limit is checked first.
    EXPECT_EQ(call("db_update_watchlist", args).error(), "Argument `msisdns` has too many items (1001; at most 1000)");
    EXPECT_EQ(call("db_add_entity_profiler_history", {{"searchId", std::string(limits::kSearchId + 1, 's')}}).error(),
              "Argument `searchId` is too long (1025 bytes; at most 1024)");
    EXPECT_EQ(add_file(std::string(limits::kId + 1, 'i'), "{}").error(),
              "Argument `id` is too long (1025 bytes; at most 1024)");
    EXPECT_EQ(call("db_get_watchlist").value, Json::array());
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json::array());
    EXPECT_EQ(call("db_get_investigation_files").value, Json::array());
}

TEST_P(Commands, TheStatusNamesTheStoreAndAnswers) {
    auto status = call("db_store_status");
    ASSERT_TRUE(status.ok) << status.error();
    EXPECT_EQ(status.value["store"], on_server() ? "server" : "private");
    EXPECT_EQ(status.value["answers"], true);
    EXPECT_TRUE(status.value["message"].is_null());
    if (on_server()) {
        // For the server the place is written as user@host:port/database, without the password.
        EXPECT_EQ(status.value["location"], server.user + "@" + server.host + ":" + server.port + "/" + database);
        // The test server speaks TLS, which a loopback login with a password requires.
        EXPECT_EQ(status.value["tls"].get<std::string>().rfind("encrypted (TLS", 0), 0u) << status.value["tls"];
    } else {
        EXPECT_EQ(status.value["location"], private_db().string());
    }
    auto config = call("db_get_store_config").value;
    EXPECT_EQ(config["inUse"], on_server() ? "server" : "private");
}

// Runs each test above once per engine; engine_name supplies the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(BothStores, Commands, ::testing::Values(Engine::File, Engine::Server), engine_name);

}  // namespace
}  // namespace kestrium::db::testing
