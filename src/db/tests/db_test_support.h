// A fresh HOME and XDG_DATA_HOME per test, and calls through the real
// dispatcher and command table, so argument decoding is part of every test.
#pragma once

#include "main/dispatcher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrium::db::testing {

namespace fs = std::filesystem;

struct Reply {
    bool ok = false;
    Json value;  // the success value, or the error text as a JSON string
    std::string error() const { return value.is_string() ? value.get<std::string>() : "<not an error: " + value.dump() + ">"; }
};

inline Reply call(std::string_view command, Json args = Json::object()) {
    static const std::string key = "test-invoke-key";
    Dispatcher dispatcher(key, command_table(), [](std::function<void()> task) { task(); }, HostServices{});
    Json message = std::move(args);
    message["cmd"] = std::string(command);
    message["callback"] = 1;
    message["error"] = 2;
    message[std::string(kInvokeKeyMember)] = key;
    message[std::string(kFrameOriginMember)] = "kestrium://app";
    Reply reply;
    bool answered = false;
    dispatcher.dispatch(message.dump(), [&](std::uint32_t id, const Json& value) {
        answered = true;
        reply.ok = id == 1;
        reply.value = value;
    });
    EXPECT_TRUE(answered) << command;
    return reply;
}

// `levels` arrays, one inside the other, around a 1.
inline std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + "1" + std::string(levels, ']');
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs one statement on its own connection and answers the first column of
// every row as text ("NULL" for NULL).
inline std::vector<std::string> query(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << db;
        sqlite3_close(h);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    } else {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// A fresh temporary folder as the test's home and data folder (the
// application data directory lives below it); removed by the test's TearDown.
inline void make_temp_home(fs::path& root) {
    std::string pattern = (fs::temp_directory_path() / "kestrium-db-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { make_temp_home(root); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path app_dir() const { return root / "data" / "com.vantrel.kestrium"; }
    fs::path config_file() const { return app_dir() / "vantrel_data_config.json"; }
    fs::path private_db() const { return app_dir() / "vantrel_data.db"; }

    // Written as a hand-edited file would be: the set command checks the
    // location, these tests are about what the commands do with one.
    void use_shared(const fs::path& db) {
        write_file(config_file(), "{\n  \"visibility\": \"shared\",\n  \"shared_db_path\": " +
                                      Json(db.string()).dump() + "\n}");
    }

    static Json watchlist_args(const std::string& id, const std::string& name = "Suspect") {
        return Json{{"id", id}, {"name", name}, {"msisdns", {"01711000000"}}, {"imeis", Json::array()}};
    }

    fs::path root;
};

}  // namespace kestrium::db::testing
