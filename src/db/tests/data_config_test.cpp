/*
 * Exercises the JSON file that decides whether commands use the private or the shared database. A
 * test writes text into the file or goes through the set commands, then looks at the reply and at
 * which files exist on disk. The two ways differ: the set commands check a value before they save
 * it, while text written straight into the file is judged only when a command reads it. The choice
 * is read again by the next command, so a switch needs no restart. Tests of the application data
 * folder steer it through environment variables.
 */
#include "db/app_data_dir.h"
#include "db/data_config.h"
#include "db/tests/db_test_support.h"

namespace kestrium::db::testing {
namespace {

using DataConfig = DbTest;

const Json kDefaults = Json{{"visibility", "private"}, {"shared_db_path", ""}};

TEST_F(DataConfig, NoFileAnswersDefaultsAndCreatesNothing) {
    auto r = call("db_get_visibility_config");
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_EQ(r.value.dump(), R"({"visibility":"private","shared_db_path":""})");
    EXPECT_FALSE(fs::exists(config_file()));
}

// Several of the texts do name the shared database, yet a file with one fault is dropped whole, so
// the rows go to the private one.
TEST_F(DataConfig, UnusableFilesReadAsDefaultsSelectPrivateAndStayUnchanged) {
    const fs::path shared = root / "shared" / "team.db";
    const std::string s = shared.string();
    const std::string cases[] = {
        R"({"visibility": "shared"})",                                   // member missing
        "\xEF\xBB\xBF{\"visibility\": \"shared\", \"shared_db_path\": \"" + s + "\"}",  // byte-order mark
        R"({"visibility": "shared", "visibility": "shared", "shared_db_path": ")" + s + "\"}",  // twice
        R"({"visibility": "shared", "shared_db_path": ")" + s + "\"} x",  // trailing text
        R"({"visibility": "shared", "shared_db_path": 5})",             // not a text
        "{\"visibility\": \"shar\xff\", \"shared_db_path\": \"" + s + "\"}",  // not UTF-8
        R"({"visibility": "shared", "shared_db_pa)",                    // half-written
        R"(["shared", ")" + s + "\"]",                                   // not an object
        "",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        write_file(config_file(), text);
        auto r = call("db_get_visibility_config");
        ASSERT_TRUE(r.ok) << r.error();
        EXPECT_EQ(r.value, kDefaults);
        // Every round adds the same id; that replaces the row of the round before, so the private
        // database can be kept across the cases.
        ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1")).ok);
        EXPECT_TRUE(fs::exists(private_db()));
        EXPECT_FALSE(fs::exists(shared));
        EXPECT_EQ(read_file(config_file()), text);
    }
}

TEST_F(DataConfig, OtherMembersAreIgnored) {
    // extra occurs twice and is ignored, whereas a second visibility makes the file unusable:
    // repeats matter only for members that are read.
    write_file(config_file(), R"({"extra": [1, {"x": 2}], "extra": 1, "visibility": "shared", "shared_db_path": "/a/b.db"})");
    auto r = call("db_get_visibility_config");
    EXPECT_EQ(r.value.dump(), R"({"visibility":"shared","shared_db_path":"/a/b.db"})");
}

// The database is chosen by the exact lower-case word. db_set_visibility lowers the case before
// saving, but text edited by hand doesn't pass through it.
TEST_F(DataConfig, HandEditedCapitalSharedIsAnsweredButSelectsPrivate) {
    const fs::path shared = root / "shared.db";
    write_file(config_file(), "{\"visibility\": \"Shared\", \"shared_db_path\": \"" + shared.string() + "\"}");
    auto r = call("db_get_visibility_config");
    EXPECT_EQ(r.value["visibility"], "Shared");
    ASSERT_TRUE(call("db_get_watchlist").ok);
    EXPECT_TRUE(fs::exists(private_db()));
    EXPECT_FALSE(fs::exists(shared));
}

TEST_F(DataConfig, SharedWithEmptyPathUsesPrivateDatabase) {
    // Shared without a path may be saved; until a path is set, commands go on using the private
    // database.
    ASSERT_TRUE(call("db_set_visibility", {{"visibility", "shared"}}).ok);
    ASSERT_TRUE(call("db_get_watchlist").ok);
    EXPECT_TRUE(fs::exists(private_db()));
}

TEST_F(DataConfig, SetVisibilityNormalisesOrRefusesWithoutTouchingTheFile) {
    // Blanks at both ends are trimmed and the case is lowered before the word is compared; the
    // blank inside "sh ared" below is not removed.
    auto r = call("db_set_visibility", {{"visibility", " \t SHARED \n"}});
    ASSERT_TRUE(r.ok) << r.error();
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(call("db_get_visibility_config").value["visibility"], "shared");

    const std::string before = read_file(config_file());
    for (const char* word : {"public", "", "sh ared"}) {
        r = call("db_set_visibility", {{"visibility", word}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error(), "Visibility must be 'private' or 'shared'");
        EXPECT_EQ(read_file(config_file()), before);
    }
}

TEST_F(DataConfig, SavedFileHasTheExactFourLineForm) {
    ASSERT_TRUE(call("db_set_visibility", {{"visibility", "private"}}).ok);
    // Two blanks of indent and no line break at the end; a change of the writer's format shows
    // here.
    EXPECT_EQ(read_file(config_file()), "{\n  \"visibility\": \"private\",\n  \"shared_db_path\": \"\"\n}");
    // The replace leaves no temporary file behind.
    int files = 0;
    // Adds one for each entry with another name, so a leftover temporary file would make the sum
    // 1.
    for (const auto& e : fs::directory_iterator(app_dir())) files += e.path().filename() != "vantrel_data_config.json";
    EXPECT_EQ(files, 0);
}

TEST_F(DataConfig, SharedPathIsTrimmedClearedAndRoundTripsSpecialCharacters) {
    const std::string odd_dir = (root / "\"quoted\"" / "d\u00e9p\u00f4t").string();
    // The folder has to exist first, since the command refuses a path whose folder is missing.
    fs::create_directories(odd_dir);
    // The no-break space at the end is trimmed along with the plain blanks, while the control
    // character inside the name stays.
    ASSERT_TRUE(call("db_set_shared_db_path", {{"path", "  " + odd_dir + "/\x01.db \u00a0"}}).ok);
    EXPECT_EQ(call("db_get_visibility_config").value["shared_db_path"], odd_dir + "/\x01.db");
    EXPECT_EQ(read_file(config_file()), "{\n  \"visibility\": \"private\",\n  \"shared_db_path\": " +
                                            Json(odd_dir + "/\x01.db").dump() + "\n}");

    ASSERT_TRUE(call("db_set_shared_db_path", {{"path", "   "}}).ok);
    EXPECT_EQ(call("db_get_visibility_config").value, kDefaults);
}

// A shared location that is set must be usable: an existing folder, a name
// the file system keeps whole, a file that is absent or already a database.
TEST_F(DataConfig, SharedPathMustNameAnExistingFolderAndNoOtherKindOfFile) {
    write_file(root / "notes.txt", "not a database");
    write_file(root / "empty.db", "");
    fs::create_directories(root / "a-folder.db");
    // Makes a real database to copy for the accepted team.db below.
    ASSERT_TRUE(call("db_add_watchlist", {{"id", "w"}, {"name", "n"}, {"msisdns", Json::array()},
                                          {"imeis", Json::array()}}).ok);
    fs::copy_file(private_db(), root / "team.db");
    const std::string base = root.string();
    struct Case { std::string path; std::string error; };
    // The NUL case passes its length, since a plain literal would end at the NUL and name the
    // accepted team.db.
    const Case refused[] = {
        {base + "/missing/team.db", "Shared database folder does not exist: " + base + "/missing"},
        {std::string("relative/team.db"), "Shared database path must be an absolute path: relative/team.db"},
        {"\\\\server\\share\\kestrium.db", "Shared database path must be an absolute path: \\\\server\\share\\kestrium.db"},
        {base + std::string("/team.db\0.txt", 12), "Shared database path holds a NUL character"},
        {base + "/notes.txt", "Shared database file is not an SQLite database: " + base + "/notes.txt"},
        {base + "/a-folder.db", "Shared database path is not a file: " + base + "/a-folder.db"},
    };
    for (const auto& c : refused) {
        auto r = call("db_set_shared_db_path", {{"path", c.path}});
        EXPECT_EQ(r.error(), c.error) << c.path;
    }
    EXPECT_EQ(call("db_set_shared_db_path", {{"path", "/" + std::string(5000, 'p')}}).error(),
              "Argument `path` is too long (5001 bytes; at most 4096)");
    // The length is checked before trimming: 100 blanks and 6 letters make 106 bytes, though
    // "shared" alone would fit.
    EXPECT_EQ(call("db_set_visibility", {{"visibility", std::string(100, ' ') + "shared"}}).error(),
              "Argument `visibility` is too long (106 bytes; at most 64)");
    EXPECT_FALSE(fs::exists(root / "missing"));
    EXPECT_EQ(read_file(root / "notes.txt"), "not a database");
    EXPECT_EQ(call("db_get_visibility_config").value["shared_db_path"], "");
    // A zero-length file is accepted beside a missing one, as SQLite treats it as a new, empty
    // database.
    for (const std::string& ok : {base + "/new.db", base + "/empty.db", base + "/team.db"})
        EXPECT_TRUE(call("db_set_shared_db_path", {{"path", ok}}).ok) << ok;
    // Setting a path only checks it; the file is made when a later command opens the database.
    EXPECT_FALSE(fs::exists(root / "new.db"));

    // A path edited by hand to hold a NUL is refused when used, never cut short.
    write_file(config_file(), "{\"visibility\": \"shared\", \"shared_db_path\": \"" + base + "/x.db\\u0000.txt\"}");
    EXPECT_EQ(call("db_get_watchlist").error(), "Shared database path holds a NUL character");
    EXPECT_FALSE(fs::exists(root / "x.db"));
}

TEST_F(DataConfig, SetCommandsStartFromDefaultsWhenTheFileIsUnusable) {
    // The file lacks a member and is unusable as a whole, so its "shared" isn't carried over: the
    // save starts from private.
    write_file(config_file(), R"({"visibility": "shared"})");
    ASSERT_TRUE(call("db_set_shared_db_path", {{"path", "/x.db"}}).ok);
    EXPECT_EQ(call("db_get_visibility_config").value.dump(), R"({"visibility":"private","shared_db_path":"/x.db"})");

    write_file(config_file(), R"({"shared_db_path": "/x.db"})");
    ASSERT_TRUE(call("db_set_visibility", {{"visibility", "shared"}}).ok);
    EXPECT_EQ(call("db_get_visibility_config").value.dump(), R"({"visibility":"shared","shared_db_path":""})");
}

TEST_F(DataConfig, SwitchingDatabasesTakesEffectWithTheNextCommand) {
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("mine")).ok);
    const fs::path shared = root / "share" / "nested" / "team.db";
    // The nested folders don't exist yet. The command that opens the database makes them, where
    // db_set_shared_db_path would have refused the path.
    use_shared(shared);
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("team")).ok);
    EXPECT_TRUE(fs::exists(shared));
    auto list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "team");

    // Only the word changes, and the private database still holds just its own row: switching
    // copies nothing from one to the other.
    ASSERT_TRUE(call("db_set_visibility", {{"visibility", "private"}}).ok);
    list = call("db_get_watchlist").value;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "mine");
}

TEST_F(DataConfig, SaveFailuresNameTheStep) {
    // The configuration file's name is taken by a folder: the replace fails.
    fs::create_directories(config_file() / "inside");
    auto r = call("db_set_visibility", {{"visibility", "shared"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error().rfind("Write config failed: ", 0), 0u) << r.error();

    // The parent folder cannot be made.
    write_file(root / "plain-file", "x");
    // Called directly to choose a path below a plain file, where no folder can be made. The
    // returned text, when there is one, is the error.
    auto e = save_data_config(root / "plain-file" / "sub" / "c.json", DataVisibilityConfig{});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->rfind("Create dir failed: ", 0), 0u) << *e;
}

TEST_F(DataConfig, AppDataFolderThatCannotBeCreatedFailsEveryCommand) {
    write_file(root / "blocker", "not a folder");
    // The data folder would lie below a plain file, so it can't be created, whatever the user's
    // rights.
    setenv("XDG_DATA_HOME", (root / "blocker" / "data").c_str(), 1);
    for (const char* command : {"db_get_visibility_config", "db_get_watchlist", "db_get_entity_profiler_history"}) {
        auto r = call(command);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error(), "Failed to create app data directory") << command;
    }
    // The function itself throws; the commands turn that into the fixed text above.
    EXPECT_THROW(app_data_dir(), AppDataDirError);
}

TEST_F(DataConfig, AppDataFolderFollowsXdgDataHomeThenHome) {
    EXPECT_EQ(app_data_dir(), app_dir());
    EXPECT_TRUE(fs::is_directory(app_dir()));
    // Without the variable the place is .local/share below HOME, which is root/home here.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(app_data_dir(), root / "home" / ".local" / "share" / "com.vantrel.kestrium");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(app_data_dir(), root / "home" / ".local" / "share" / "com.vantrel.kestrium");
}

TEST_F(DataConfig, ArgumentsAreDecodedByTheDispatcher) {
    auto r = call("db_set_visibility");
    EXPECT_EQ(r.error(),
              "invalid args `visibility` for command `db_set_visibility`: command db_set_visibility missing required key visibility");
    r = call("db_set_shared_db_path", {{"path", 7}});
    EXPECT_EQ(r.error().rfind("invalid args `path` for command `db_set_shared_db_path`: ", 0), 0u) << r.error();
    // Command names are matched with their case.
    EXPECT_EQ(call("DB_GET_VISIBILITY_CONFIG").error(), "command DB_GET_VISIBILITY_CONFIG not found");
    EXPECT_FALSE(fs::exists(config_file()));
}

}  // namespace
}  // namespace kestrium::db::testing
