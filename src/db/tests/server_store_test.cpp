// What only the server store does: the password in the key store, TLS off
// the machine, the move of a file's rows, and texts it cannot keep.
#include "db/tests/both_stores.h"

#include "db/server_config.h"

#include <map>

namespace kestrium::db::testing {
namespace {

class ServerStore : public BothStores {};

TEST(ServerConfig, LoopbackHostsAndOneHostOnly) {
    struct Case { const char* host; bool loopback; };
    const Case cases[] = {{"localhost", true},  {"127.0.0.1", true},       {"127.9.8.7", true}, {"::1", true},
                          {"/run/postgresql", true}, {"10.0.0.5", false}, {"db.unit.example", false},
                          {"128.0.0.1", false}, {"localhost.example", false}};
    for (const auto& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;

    ServerConfig config;
    config.database = "cases";
    config.user = "desk";
    // A list of hosts would let a loopback first entry speak for a remote second one.
    for (const char* host : {"127.0.0.1,db.unit.example", "127.0.0.1 db.unit.example"}) {
        config.host = host;
        EXPECT_EQ(check_server_config(config), "Server host must be one name or address: " + std::string(host));
    }
    config.host = "db.unit.example";
    for (const char* port : {"0", "65536", "54a", ""}) {
        config.port = port;
        EXPECT_TRUE(check_server_config(config).has_value()) << port;
    }
    config.port = "5432";
    EXPECT_EQ(check_server_config(config), std::nullopt);
}

// Off the machine the client demands TLS and checks that the certificate
// names the host; only a loopback server may answer without it.
TEST(ServerConfig, TlsWithTheHostsNameCheckedUnlessLoopback) {
    ServerConfig config;
    config.host = "db.unit.example";
    config.database = "cases";
    config.user = "desk";
    auto settings = [](const ServerConfig& c) {
        std::map<std::string, std::string> m;
        for (const auto& [k, v] : server_connection_settings(c, std::nullopt)) m[k] = v;
        return m;
    };
    auto remote = settings(config);
    EXPECT_EQ(remote["sslmode"], "verify-full");
    EXPECT_EQ(remote["sslrootcert"], "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(remote.count("password"), 0u);
    config.ca_file = "/etc/kestrium/unit-ca.pem";
    EXPECT_EQ(settings(config)["sslrootcert"], "/etc/kestrium/unit-ca.pem");
    config.host = "127.0.0.1";
    auto local = settings(config);
    EXPECT_EQ(local["sslmode"], "prefer");
    EXPECT_EQ(local.count("sslrootcert"), 0u);
}

TEST_P(ServerStore, ThePasswordLivesInTheKeyStoreNeverInTheConfiguration) {
    if (!on_server()) GTEST_SKIP() << "server only";
    set_server_password_store(nullptr);  // the next call puts the application key store in
    auto r = call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", database},
                                           {"user", server.user}, {"password", server.password}});
    ASSERT_TRUE(r.ok) << r.error();
    const fs::path app = root / "data" / "com.vantrel.kestrium";
    const std::string config = read_file(app / "vantrel_data_server.json");
    EXPECT_EQ(config.find(server.password), std::string::npos) << config;
    EXPECT_NE(config.find("\"host\": \"" + server.host + "\""), std::string::npos) << config;
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_file(entry.path()).find(server.password), std::string::npos) << entry.path();
        }
    }
    EXPECT_EQ(call("db_get_store_config").value["passwordSaved"], true);
    ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", "017"}}).ok);  // logs in with it
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json({"017"}));

    // An empty password clears it; the server then refuses the login.
    ASSERT_TRUE(call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", database},
                                              {"user", server.user}, {"password", ""}}).ok);
    EXPECT_EQ(call("db_get_store_config").value["passwordSaved"], false);
    close_idle_server_connections();
    auto refused = call("db_get_entity_profiler_history");
    EXPECT_EQ(refused.error().rfind("DB open failed: ", 0), 0u) << refused.error();
    auto status = call("db_store_status").value;
    EXPECT_EQ(status["answers"], false);
    EXPECT_EQ(status["store"], "server");
    EXPECT_EQ(status["message"].get<std::string>().rfind("DB open failed: ", 0), 0u);
}

TEST_P(ServerStore, AServerThatDoesNotAnswerFailsTheCommandAndTheStatusSaysSo) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_set_server_config", {{"host", "127.0.0.1"}, {"port", "1"}, {"database", database},
                                              {"user", server.user}}).ok);
    auto r = call("db_add_watchlist", watchlist_args("lost"));
    EXPECT_EQ(r.error().rfind("DB open failed: ", 0), 0u) << r.error();
    auto status = call("db_store_status").value;
    EXPECT_EQ(status["answers"], false);
    EXPECT_EQ(status["location"], server.user + "@127.0.0.1:1/" + database);
    // Bad settings are refused and the file keeps the last good ones.
    EXPECT_EQ(call("db_set_server_config", {{"host", "a,b"}, {"port", "5432"}, {"database", "d"}, {"user", "u"}}).error(),
              "Server host must be one name or address: a,b");
    EXPECT_EQ(call("db_get_store_config").value["port"], "1");
    EXPECT_EQ(call("db_set_store", {{"store", "cloud"}}).error(), "Store must be 'file' or 'server'");
}

TEST_P(ServerStore, CheckTriesEditedSettingsWithoutSavingThemAndSaysHowTheRowsTravel) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_set_store", {{"store", "file"}}).ok);
    ASSERT_TRUE(call("db_set_server_config", {{"host", "127.0.0.1"}, {"port", "1"}, {"database", database},
                                              {"user", server.user}, {"password", ""}}).ok);
    const Json saved = call("db_get_store_config").value;
    // The settings being edited, before they are saved or switched to.
    auto good = call("db_check_server", {{"host", server.host}, {"port", server.port}, {"database", database},
                                         {"user", server.user}, {"password", server.password}});
    ASSERT_TRUE(good.ok) << good.error();
    EXPECT_EQ(good.value["answers"], true) << good.value.dump();
    EXPECT_EQ(good.value["location"], server.user + "@" + server.host + ":" + server.port + "/" + database);
    const std::string tls = good.value["tls"];
    EXPECT_TRUE(tls == "not encrypted" || tls.rfind("encrypted (TLS", 0) == 0) << tls;
    EXPECT_FALSE(good.value.contains("note"));
    EXPECT_EQ(call("db_get_store_config").value, saved);
    EXPECT_EQ(call("db_store_status").value["store"], "private");

    auto bad = call("db_check_server", {{"host", server.host}, {"port", "1"}, {"database", database}, {"user", server.user}});
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.value["answers"], false);
    EXPECT_EQ(bad.value["message"].get<std::string>().rfind("DB open failed: ", 0), 0u) << bad.value.dump();
    EXPECT_EQ(call("db_check_server", {{"host", "a,b"}, {"port", "5432"}, {"database", "d"}, {"user", "u"}}).value["message"],
              "Server host must be one name or address: a,b");

    // A certificate authority file for a server on this machine is not read, and that is said.
    auto with_ca = call("db_check_server", {{"host", "127.0.0.1"}, {"port", server.port}, {"database", database},
                                            {"user", server.user}, {"password", server.password}, {"caFile", "/etc/unit-ca.pem"}});
    ASSERT_TRUE(with_ca.ok);
    EXPECT_EQ(with_ca.value["note"],
              "The certificate authority file is not used for a server on this machine (127.0.0.1): the connection is not checked against it.");
    EXPECT_EQ(call("db_get_store_config").value, saved);
}

// The server keeps no NUL in a text; the client library would cut the text
// there, so such a write is refused whole and nothing is stored.
TEST_P(ServerStore, ATextWithANulIsRefusedWholeOnTheServer) {
    if (!on_server()) GTEST_SKIP() << "server only";
    auto r = call("db_add_entity_profiler_history", {{"searchId", std::string("01\0" "7", 4)}});
    EXPECT_EQ(r.error(), "Insert history failed: text holds a NUL character, which the server cannot store");
    EXPECT_EQ(call("db_get_entity_profiler_history").value, Json::array());
}

TEST_P(ServerStore, MoveToTheServerCopiesTheFileCountsItAndKeepsIt) {
    if (!on_server()) GTEST_SKIP() << "server only";
    // Fill the private file first.
    ASSERT_TRUE(call("db_set_store", {{"store", "file"}}).ok);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w" + std::to_string(i))).ok);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(call("db_add_investigation_file", {{"id", "c" + std::to_string(i)},
                                                       {"dataJson", "{\"caseName\": \"C" + std::to_string(i) + "\"}"}}).ok);
    for (const char* s : {"017", "018", "017"}) ASSERT_TRUE(call("db_add_entity_profiler_history", {{"searchId", s}}).ok);
    const std::string watchlist = call("db_get_watchlist").value.dump();
    const std::string files = call("db_get_investigation_files").value.dump();
    const std::string history = call("db_get_entity_profiler_history").value.dump();
    const std::string file_bytes = read_file(private_db());
    // One row already on the server (another desk moved it): left alone.
    ASSERT_TRUE(call("db_set_store", {{"store", "server"}}).ok);
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w0", "Server's own")).ok);
    ASSERT_TRUE(call("db_set_store", {{"store", "file"}}).ok);

    auto moved = call("db_move_to_server");
    ASSERT_TRUE(moved.ok) << moved.error();
    EXPECT_EQ(moved.value.dump(),
              R"({"watchlist":{"inFile":5,"copied":4,"alreadyOnServer":1,"onServer":5},)"
              R"("investigationFiles":{"inFile":3,"copied":3,"alreadyOnServer":0,"onServer":3},)"
              R"("profilerHistory":{"inFile":3,"copied":3,"alreadyOnServer":0,"onServer":3},"file":"private"})");
    EXPECT_EQ(call("db_store_status").value["store"], "server");
    EXPECT_EQ(call("db_get_investigation_files").value.dump(), files);
    EXPECT_EQ(call("db_get_entity_profiler_history").value.dump(), history);
    auto rows = call("db_get_watchlist").value;
    EXPECT_EQ(rows.size(), 5u);
    std::map<std::string, Json> on_server;
    for (const auto& row : rows) on_server[row["id"].get<std::string>()] = row;
    for (const auto& row : Json::parse(watchlist)) {
        if (row["id"] != "w0") {
            EXPECT_EQ(on_server[row["id"].get<std::string>()], row);
        }
    }
    EXPECT_EQ(on_server["w0"]["name"], "Server's own");
    // The file stays as it was, until the user removes it.
    EXPECT_EQ(read_file(private_db()), file_bytes);

    // Moving again copies nothing twice.
    moved = call("db_move_to_server");
    ASSERT_TRUE(moved.ok) << moved.error();
    EXPECT_EQ(moved.value["watchlist"]["copied"], 0);
    EXPECT_EQ(moved.value["profilerHistory"]["copied"], 0);
    EXPECT_EQ(moved.value["profilerHistory"]["onServer"], 3);
}

TEST_P(ServerStore, MoveToAServerThatDoesNotAnswerChangesNothing) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_set_store", {{"store", "file"}}).ok);
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("w1")).ok);
    ASSERT_TRUE(call("db_set_server_config", {{"host", "127.0.0.1"}, {"port", "1"}, {"database", database},
                                              {"user", server.user}}).ok);
    auto r = call("db_move_to_server");
    EXPECT_EQ(r.error().rfind("DB open failed: ", 0), 0u) << r.error();
    EXPECT_EQ(call("db_get_store_config").value["store"], "file");
    EXPECT_EQ(call("db_get_watchlist").value.size(), 1u);
}

// The unit's owner role makes the schema once; each desk's role may only
// read and write rows, and its commands still work.
TEST_P(ServerStore, ADeskRoleThatMayNotChangeTheSchemaWorksOnceTheOwnerMadeIt) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_add_watchlist", watchlist_args("by-owner")).ok);  // the owner's first command migrates
    const std::string role = database + "_desk";
    std::string error;
    ASSERT_TRUE(server.admin_run("CREATE ROLE " + role + " LOGIN PASSWORD 'desk-pass'", error)) << error;
    const std::string grants = "REVOKE CREATE ON SCHEMA public FROM PUBLIC; "
                               "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role + "; "
                               "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role;
    EXPECT_TRUE(TestServer::run_in(server.admin + " dbname=" + database, grants, error)) << error;
    close_idle_server_connections();
    set_server_password_store(std::make_shared<MemoryPassword>("desk-pass"));
    ASSERT_TRUE(call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", database},
                                              {"user", role}}).ok);
    auto r = call("db_add_entity_profiler_history", {{"searchId", "017"}});
    EXPECT_TRUE(r.ok) << r.error();
    EXPECT_EQ(call("db_get_watchlist").value.size(), 1u);
    // Without the owner's migration a desk role cannot make the tables.
    close_idle_server_connections();
    EXPECT_TRUE(server.admin_run("DROP DATABASE " + database + " WITH (FORCE)", error)) << error;
    EXPECT_TRUE(server.admin_run("CREATE DATABASE " + database + " TEMPLATE template0 ENCODING 'UTF8'", error)) << error;
    EXPECT_TRUE(TestServer::run_in(server.admin + " dbname=" + database, "REVOKE CREATE ON SCHEMA public FROM PUBLIC", error));
    r = call("db_get_watchlist");
    EXPECT_EQ(r.error().rfind("Schema init failed: permission denied", 0), 0u) << r.error();
    close_idle_server_connections();
    EXPECT_TRUE(server.admin_run("DROP DATABASE " + database + " WITH (FORCE)", error)) << error;
    EXPECT_TRUE(server.admin_run("DROP ROLE " + role, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(BothStores, ServerStore, ::testing::Values(Engine::Server), engine_name);

}  // namespace
}  // namespace kestrium::db::testing
