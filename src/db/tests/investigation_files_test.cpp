/*
 * Exercises the commands that add, update, list and delete investigation files, through the
 * dispatcher and against a real SQLite file in a fresh home folder per test. add() stores a
 * document, the list command shows order and parsed content, and columns() reads the row itself,
 * so the stored text and the columns copied out of it are checked apart from what the commands
 * answer. A command has to run before any direct query, because query() opens an existing database
 * and does not create one.
 */
#include "db/tests/db_test_support.h"

#include <thread>

namespace kestrium::db::testing {
namespace {

using InvestigationFiles = DbTest;

// The row's key is this id argument, not an "id" member inside the document; the reply is handed
// back unchecked so that refusals can be tested too.
Reply add(const std::string& id, const std::string& document) {
    return call("db_add_investigation_file", {{"id", id}, {"dataJson", document}});
}

// query() answers only the first column, so the row is joined into one text with bars. In SQL,
// joining with NULL makes the whole result NULL; quote() prevents that for the columns that may be
// empty, and also tells a NULL (NULL) from an empty text ('').
std::vector<std::string> columns(const fs::path& db, const std::string& id) {
    return query(db, "SELECT case_name || '|' || quote(case_number) || '|' || status || '|' || quote(folder_name) || '|' "
                     "|| quote(assigned_officer) || '|' || created_at || '|' || updated_at || '|' || summary || '|' || "
                     "data_json FROM investigation_files WHERE id = '" + id + "'");
}

TEST_F(InvestigationFiles, MirroredColumnsAndTheDocumentKeptAsReceived) {
    // The line break, the uneven spaces and "z" before "a" are there on purpose: the data_json
    // column must hold them exactly, while the list answers the same document in compact form.
    const std::string doc =
        "{ \"summary\": \"S\",\n \"caseName\": \"Dhaka fraud\", \"status\": \"Closed\", \"caseNumber\": \"C-1\","
        " \"folderName\": \"F\", \"assignedOfficer\": \"Officer \u09b0\", \"createdAt\": \"2024-01-02T03:04:05Z\","
        " \"updatedAt\": \"2024-02-01T00:00:00Z\", \"suspects\": [{\"z\": 1, \"a\": 2}] }";
    ASSERT_TRUE(add("c1", doc).ok);
    EXPECT_EQ(columns(private_db(), "c1"),
              std::vector<std::string>{"Dhaka fraud|'C-1'|Closed|'F'|'Officer \u09b0'|2024-01-02T03:04:05Z|"
                                       "2024-02-01T00:00:00Z|S|" + doc});
    auto list = call("db_get_investigation_files");
    ASSERT_TRUE(list.ok) << list.error();
    EXPECT_EQ(list.value.dump(), "[" + Json::parse(doc).dump() + "]");  // member order kept
}

TEST_F(InvestigationFiles, MissingOrNonTextMembersTakeTheDefaults) {
    // The document names itself "other" but is stored under c1. A null caseName and a numeric
    // status count as missing, whereas the empty folderName is text and stays ''.
    const std::string bare = R"({"id": "other", "caseName": null, "status": 3, "folderName": ""})";
    ASSERT_TRUE(add("c1", bare).ok);
    auto row = columns(private_db(), "c1");
    ASSERT_EQ(row.size(), 1u);
    const std::string& text = row[0];
    EXPECT_EQ(text.rfind("Untitled|NULL|Open|''|NULL|", 0), 0u) << text;
    // created_at and updated_at are one and the same "now"; summary is empty.
    auto parts = text.substr(std::string("Untitled|NULL|Open|''|NULL|").size());
    // What is left reads created_at|updated_at|summary|data_json. With a creation time T, the part
    // after the first bar must be T||{...}: the same T, an empty summary, then the document.
    auto bar = parts.find('|');
    auto created = parts.substr(0, bar);
    EXPECT_EQ(parts.substr(bar + 1), created + "||" + bare);
    EXPECT_EQ(call("db_get_investigation_files").value[0], Json::parse(bare));

    // An array is valid JSON, so it is accepted; having no members, it takes the default for each
    // mirrored column.
    ASSERT_TRUE(add("arr", "[1, 2]").ok);
    EXPECT_EQ(query(private_db(), "SELECT case_name || status || summary FROM investigation_files WHERE id = 'arr'"),
              std::vector<std::string>{"UntitledOpen"});
    // Looks through the whole list, so the check does not depend on which of the two rows comes
    // first.
    bool found = false;
    for (const auto& d : call("db_get_investigation_files").value) found |= d == Json({1, 2});
    EXPECT_TRUE(found);
}

TEST_F(InvestigationFiles, InvalidJsonIsRefusedWithLineAndColumn) {
    ASSERT_TRUE(add("c1", R"({"caseName": "kept"})").ok);
    // An unquoted word, an empty text, characters after the end, and a leading UTF-8 byte order
    // mark. Each is tried both as an add of c2 and as an update of c1, so neither way may leave a
    // trace in the table.
    for (const char* bad : {"{\"caseName\": \n  oops}", "", "{} trailing", "\xEF\xBB\xBF{}"}) {
        auto r = add("c2", bad);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error().rfind("Invalid JSON: ", 0), 0u) << r.error();
        EXPECT_NE(r.error().find("line "), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("column "), std::string::npos) << r.error();
        r = call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", bad}});
        EXPECT_EQ(r.error().rfind("Invalid JSON: ", 0), 0u) << r.error();
    }
    EXPECT_EQ(add("c2", "{\"caseName\": \n  oops}").error().find("line 2, column 3"), std::string("Invalid JSON: parse error at ").size());
    EXPECT_EQ(query(private_db(), "SELECT id || data_json FROM investigation_files"),
              std::vector<std::string>{"c1{\"caseName\": \"kept\"}"});
}

TEST_F(InvestigationFiles, UpdateMovesToTheTopAndKeepsCreationTime) {
    ASSERT_TRUE(add("old", R"({"caseName": "Old", "createdAt": "2020-01-01T00:00:00+00:00"})").ok);
    ASSERT_TRUE(add("new", R"({"caseName": "New", "createdAt": "2021-01-01T00:00:00+00:00"})").ok);
    EXPECT_EQ(call("db_get_investigation_files").value[0]["caseName"], "New");

    // The new document has neither createdAt nor updatedAt. The row gets a fresh update time,
    // which lifts it above "New", but keeps the creation time from the first add.
    auto r = call("db_update_investigation_file", {{"id", "old"}, {"dataJson", R"({"caseName": "Old v2", "caseNumber": "9"})"}});
    ASSERT_TRUE(r.ok && r.value.is_null()) << r.value;
    auto list = call("db_get_investigation_files").value;
    EXPECT_EQ(list[0].dump(), R"({"caseName":"Old v2","caseNumber":"9"})");
    // The creation time has to be read from its column, since the replaced document no longer
    // carries it.
    auto row = query(private_db(), "SELECT created_at || ' ' || case_name || ' ' || case_number FROM investigation_files WHERE id = 'old'");
    EXPECT_EQ(row, std::vector<std::string>{"2020-01-01T00:00:00+00:00 Old v2 9"});

    // An explicit updatedAt is used as it stands.
    ASSERT_TRUE(call("db_update_investigation_file",
                     {{"id", "old"}, {"dataJson", R"({"updatedAt": "1999-01-01T00:00:00+00:00"})"}}).ok);
    // 1999 sorts below the other row, so the updated document is now second.
    EXPECT_EQ(call("db_get_investigation_files").value[1]["updatedAt"], "1999-01-01T00:00:00+00:00");
}

TEST_F(InvestigationFiles, AddReplacesWholeRowAndMissingIdsChangeNothing) {
    ASSERT_TRUE(add("c1", R"({"caseName": "A"})").ok);
    auto first = query(private_db(), "SELECT created_at FROM investigation_files");
    // Without createdAt, each add takes the current time. The pause keeps the two adds from
    // falling on the same timestamp, which would make first equal second.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(add("c1", R"({"caseName": "B"})").ok);
    auto second = query(private_db(), "SELECT created_at FROM investigation_files");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first, second);

    // Updating or deleting an unknown id succeeds with null; comparing the whole list shows that
    // no row was added, altered or moved.
    const std::string snapshot = call("db_get_investigation_files").value.dump();
    EXPECT_TRUE(call("db_update_investigation_file", {{"id", "none"}, {"dataJson", "{}"}}).value.is_null());
    EXPECT_TRUE(call("db_delete_investigation_file", {{"id", "none"}}).value.is_null());
    EXPECT_EQ(call("db_get_investigation_files").value.dump(), snapshot);

    ASSERT_TRUE(call("db_delete_investigation_file", {{"id", "c1"}}).ok);
    EXPECT_EQ(call("db_get_investigation_files").value, Json::array());
    EXPECT_EQ(call("db_add_investigation_file", {{"id", "c1"}, {"data_json", "{}"}}).error(),
              "invalid args `dataJson` for command `db_add_investigation_file`: command db_add_investigation_file "
              "missing required key dataJson");
}

TEST_F(InvestigationFiles, StoredTextThatNoLongerParsesListsAsEmptyObject) {
    ASSERT_TRUE(add("good", R"({"caseName": "Good", "updatedAt": "2020"})").ok);
    // Written directly because the commands refuse such text. Its 2030 sorts ahead of 2020, so the
    // {} that stands in for it must come first and the good row must still be listed.
    query(private_db(),
          "INSERT INTO investigation_files (id, case_name, case_number, status, folder_name, assigned_officer, created_at, updated_at, summary, data_json) VALUES ('bad', 'x', NULL, 'Open', NULL, NULL, '2030', '2030', '', '{broken')");
    auto r = call("db_get_investigation_files");
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value.dump(), R"([{},{"caseName":"Good","updatedAt":"2020"}])");
}

// Nesting that deep would overflow the stack when the list is written back.
TEST_F(InvestigationFiles, DocumentsNestedPastTheLimitAreRefusedAndAStoredOneIsARowError) {
    // 256 levels are accepted; the 257th bracket is the 257th character, hence column 257. The
    // document with 100000 levels gets the same answer, because the position is that of the first
    // bracket past the limit.
    const std::string too_deep = "Invalid JSON: nesting deeper than 256 levels at line 1, column 257";
    ASSERT_TRUE(add("limit", nested_arrays(256)).ok);
    EXPECT_EQ(add("deep", nested_arrays(257)).error(), too_deep);
    EXPECT_EQ(call("db_update_investigation_file", {{"id", "limit"}, {"dataJson", nested_arrays(100000)}}).error(),
              too_deep);
    auto listed = call("db_get_investigation_files");
    ASSERT_TRUE(listed.ok) << listed.error();
    EXPECT_EQ(listed.value.dump(), "[" + nested_arrays(256) + "]");

    // A row stored before the limit, or by another program.
    query(private_db(), "INSERT INTO investigation_files (id, case_name, case_number, status, folder_name, assigned_officer, created_at, updated_at, summary, data_json) VALUES ('old', 'x', NULL, 'Open', NULL, NULL, '2030', '2030', "
                        "'', '" + nested_arrays(100000) + "')");
    // Unlike text that does not parse, which lists as {}, a row nested too deep fails the whole
    // list until it is deleted by its id.
    EXPECT_EQ(call("db_get_investigation_files").error(), "Row error: " + too_deep);
    ASSERT_TRUE(call("db_delete_investigation_file", {{"id", "old"}}).ok);
    EXPECT_TRUE(call("db_get_investigation_files").ok);
}

TEST_F(InvestigationFiles, BrokenDocumentWhileTheDatabaseCannotOpenAnswersTheDatabaseError) {
    // These bytes are no SQLite header, so the file is refused as a database. The document is
    // broken as well, and the answer shows that the database error takes precedence over the JSON
    // error.
    write_file(root / "junk.db", std::string(2048, 'j'));
    use_shared(root / "junk.db");
    EXPECT_EQ(add("c", "{oops").error(), "Schema init failed: file is not a database");
}

}  // namespace
}  // namespace kestrium::db::testing
