// The same command tests over both stores: the SQLite file and a PostgreSQL
// server. The server runs when KESTRIUM_TEST_POSTGRES holds a connection
// text for a server where this user may create databases (scripts/test
// starts a throw-away one); each test gets a database of its own.
#pragma once

#include "db/server_password.h"
#include "db/server_store.h"
#include "db/tests/db_test_support.h"

#include <libpq-fe.h>

#include <mutex>
#include <random>

namespace kestrium::db::testing {

// Runs each parameterized test once for every engine it is instantiated with, against a temporary
// home directory. For the server, SetUp creates a randomly named database and points the program
// at it through its own commands, with the password kept in memory. Tests can then read results
// back through store_query, which for the server goes straight to libpq and not through the
// commands being tested. TearDown closes the idle connections before it drops the database and
// removes the directory.
enum class Engine { File, Server };

// The result becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores.
inline std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::File ? "File" : "Server";
}

// The key store's part for the server password, in memory.
class MemoryPassword final : public ServerPasswordStore {
public:
    explicit MemoryPassword(std::optional<std::string> p = std::nullopt) : password_(std::move(p)) {}
    std::optional<std::string> load() const override {
        std::lock_guard lock(mutex_);
        return password_;
    }
    std::optional<std::string> save(std::string_view p) const override {
        std::lock_guard lock(mutex_);
        // An empty password is kept as a present but empty value, which load tells apart from
        // none.
        password_ = std::string(p);
        return std::nullopt;
    }
    std::optional<std::string> clear() const override {
        std::lock_guard lock(mutex_);
        password_.reset();
        return std::nullopt;
    }

private:
    // Mutable, like the password, because the interface's save and clear are const yet have to
    // change it.
    mutable std::mutex mutex_;
    mutable std::optional<std::string> password_;
};

// The test server's settings, read from KESTRIUM_TEST_POSTGRES.
struct TestServer {
    std::string host, port, user, password, admin;  // admin: the whole connection text
    static std::optional<TestServer> from_env() {
        // Unset, empty and unparsable text all give an empty result, and the server tests are then
        // skipped.
        const char* text = std::getenv("KESTRIUM_TEST_POSTGRES");
        if (!text || !*text) return std::nullopt;
        char* err = nullptr;
        PQconninfoOption* options = PQconninfoParse(text, &err);
        if (!options) {
            PQfreemem(err);
            return std::nullopt;
        }
        TestServer s;
        // Kept whole so that options beyond the four picked out below still apply to the direct
        // connections.
        s.admin = text;
        // libpq marks the end of the array with an entry whose keyword is null.
        for (auto* o = options; o->keyword; ++o) {
            // Options the text didn't set have a null value, which must not be assigned to a
            // std::string; the field stays empty.
            if (!o->val) continue;
            std::string_view k = o->keyword;
            if (k == "host") s.host = o->val;
            else if (k == "port") s.port = o->val;
            else if (k == "user") s.user = o->val;
            else if (k == "password") s.password = o->val;
        }
        PQconninfoFree(options);
        return s;
    }
    // Runs one statement on the server's maintenance database.
    bool admin_run(const std::string& sql, std::string& error) const { return run_in(admin, sql, error); }
    static bool run_in(const std::string& conninfo, const std::string& sql, std::string& error) {
        PGconn* c = PQconnectdb(conninfo.c_str());
        // libpq hands back a connection object even when connecting failed, so the error is read
        // from it and PQfinish runs on both paths.
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.c_str());
            // Statements without rows, such as CREATE DATABASE, end in COMMAND_OK, and queries in
            // TUPLES_OK.
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok) error = PQresultErrorMessage(r);
            PQclear(r);
        } else {
            error = PQerrorMessage(c);
        }
        PQfinish(c);
        return ok;
    }
    // The first column of every row of a query on `database`.
    std::vector<std::string> query_in(const std::string& database, const std::string& sql) const {
        std::vector<std::string> out;
        // In keyword=value text a later dbname overrides an earlier one, so this reaches the
        // wanted database. The connection text must therefore be in that form and not a URI.
        PGconn* c = PQconnectdb((admin + " dbname=" + database).c_str());
        PGresult* r = PQexec(c, sql.c_str());
        // The failure is recorded without stopping the test; a failed result has no rows, so the
        // caller gets an empty list.
        if (PQresultStatus(r) != PGRES_TUPLES_OK) ADD_FAILURE() << PQresultErrorMessage(r) << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) out.push_back(PQgetisnull(r, i, 0) ? "NULL" : PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(c);
        return out;
    }
};

class BothStores : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        make_temp_home(root);
        // A fatal assertion inside make_temp_home returns from that function alone, so it has to
        // be checked for here. The file engine needs no further setup.
        if (HasFatalFailure() || GetParam() == Engine::File) return;

        auto found = TestServer::from_env();
        if (!found) GTEST_SKIP() << "KESTRIUM_TEST_POSTGRES is not set: no server to test against";
        server = *found;
        std::random_device rd;
        // Lower-case letters, digits and underscores let the name stand unquoted in SQL, and the
        // random part keeps parallel runs apart.
        database = "kestrium_test_" + std::to_string(rd()) + std::to_string(rd());
        std::string error;
        // template0 accepts an encoding that differs from the server's default.
        ASSERT_TRUE(server.admin_run("CREATE DATABASE " + database + " ENCODING 'UTF8' TEMPLATE template0", error)) << error;
        use_server(database);
    }

    void TearDown() override {
        // PostgreSQL refuses to drop a database that still has sessions; FORCE ends those that
        // remain after this call.
        close_idle_server_connections();
        if (!database.empty()) {
            std::string error;
            EXPECT_TRUE(server.admin_run("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", error)) << error;
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The fresh password store must be in place before the first command, which saves the password
    // into it. The settings come before the switch, since db_set_store refuses a server whose
    // settings don't pass the check. Passing a password replaces the test server's own.
    void use_server(const std::string& db, std::optional<std::string> password = std::nullopt) {
        set_server_password_store(std::make_shared<MemoryPassword>());
        auto r = call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", db},
                                               {"user", server.user}, {"password", password.value_or(server.password)}});
        ASSERT_TRUE(r.ok) << r.error();
        r = call("db_set_store", {{"store", "server"}});
        ASSERT_TRUE(r.ok) << r.error();
    }

    bool on_server() const { return GetParam() == Engine::Server; }
    fs::path private_db() const { return root / "data" / "com.vantrel.kestrium" / "vantrel_data.db"; }

    // The first column of a query on whichever store the test runs on.
    std::vector<std::string> store_query(const std::string& sql) const {
        return on_server() ? server.query_in(database, sql) : query(private_db(), sql);
    }

    static Json watchlist_args(const std::string& id, const std::string& name = "Suspect") {
        return Json{{"id", id}, {"name", name}, {"msisdns", {"01711000000"}}, {"imeis", Json::array()}};
    }

    fs::path root;
    TestServer server;
    // Empty until SetUp picks a name, so a file test or a skipped one has nothing to drop.
    std::string database;
};

}  // namespace kestrium::db::testing
