// What only the server store does: the password in the key store, TLS off
// the machine, the move of a file's rows, and texts it cannot keep.
#include "db/tests/both_stores.h"

#include "db/server_config.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <thread>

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
    EXPECT_EQ(local.count("channel_binding"), 0u);
}

// Any user of the machine may listen on a free loopback port: a password
// goes there only inside SCRAM bound to TLS, never in clear or as MD5.
TEST(ServerConfig, APasswordGoesToALoopbackServerOnlyThroughScramOverTls) {
    ServerConfig config;
    config.host = "127.0.0.1";
    config.database = "cases";
    config.user = "desk";
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : server_connection_settings(config, std::string("secret"))) m[k] = v;
    EXPECT_EQ(m["sslmode"], "require");
    EXPECT_EQ(m["channel_binding"], "require");
    config.host = "db.unit.example";
    m.clear();
    for (const auto& [k, v] : server_connection_settings(config, std::string("secret"))) m[k] = v;
    EXPECT_EQ(m["sslmode"], "verify-full");
}

// A listener on the configured port while the server is down, asking for the
// password in clear: it never sees it.
TEST(ServerConfig, AFakeLoopbackServerAskingForAClearPasswordGetsNone) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string port = std::to_string(ntohs(addr.sin_port));

    std::string received;
    std::thread fake([&] {
        // Up to two connections (with and without TLS asked), 10 s at most.
        for (int n = 0; n < 2; ++n) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return;
            int c = ::accept(listener, nullptr, nullptr);
            if (c < 0) return;
            timeval tv{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            for (int step = 0; step < 4; ++step) {
                ssize_t got = ::recv(c, buf, sizeof buf, 0);
                if (got <= 0) break;
                received.append(buf, static_cast<std::size_t>(got));
                if (got == 8 && static_cast<unsigned char>(buf[4]) == 0x04 && static_cast<unsigned char>(buf[5]) == 0xd2) {
                    ::send(c, "N", 1, MSG_NOSIGNAL);  // TLS asked for: "not here"
                    continue;
                }
                // Any start-up message: ask for the password in clear.
                const unsigned char clear_text[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                ::send(c, clear_text, sizeof clear_text, MSG_NOSIGNAL);
            }
            ::close(c);
        }
    });
    ServerConfig config;
    config.host = "127.0.0.1";
    config.port = port;
    config.database = "cases";
    config.user = "desk";
    auto opened = open_server(config, std::string("clear-text-would-leak-this"));
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    fake.join();
    EXPECT_EQ(opened.connection, nullptr);
    EXPECT_EQ(opened.error.rfind("DB open failed: ", 0), 0u) << opened.error;
    EXPECT_EQ(received.find("clear-text-would-leak-this"), std::string::npos);
}

// A socket folder every user may write to could hold anyone's socket; in
// one of our own the server must run as its owner.
TEST(ServerConfig, APasswordGoesToASocketFolderOnlyWhenOthersCannotWriteIt) {
    char pattern[] = "/tmp/kestrium-socket-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ServerConfig config;
    config.host = folder;
    config.database = "cases";
    config.user = "desk";
    EXPECT_EQ(password_channel_fault(config), std::nullopt);
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : server_connection_settings(config, std::string("secret"))) m[k] = v;
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(m["requirepeer"], me->pw_name);
    ::chmod(folder.c_str(), 01777);
    EXPECT_TRUE(password_channel_fault(config).has_value());
    auto opened = open_server(config, std::string("secret"));
    EXPECT_EQ(opened.error.rfind("DB open failed: the socket folder ", 0), 0u) << opened.error;
    config.host = folder + "/missing";
    EXPECT_TRUE(password_channel_fault(config).has_value());
    ::rmdir(folder.c_str());
}

// A saved password belongs to one login: changing the host, port, database
// or user forgets it unless a password comes with the change.
TEST(ServerConfig, TheSavedPasswordIsForgottenWhenTheLoginChanges) {
    fs::path root;
    make_temp_home(root);
    auto store = std::make_shared<MemoryPassword>();
    set_server_password_store(store);
    const Json base = {{"host", "127.0.0.1"}, {"port", "5432"}, {"database", "cases"}, {"user", "desk"}};
    auto with = [&](const char* key, const char* value) {
        Json j = base;
        j[key] = value;
        return j;
    };
    const std::pair<const char*, const char*> changes[] = {
        {"host", "127.0.0.2"}, {"port", "5433"}, {"database", "other"}, {"user", "desk2"}};
    for (const auto& [key, value] : changes) {
        Json first = base;
        first["password"] = "s3cret";
        ASSERT_TRUE(call("db_set_server_config", first).ok);
        ASSERT_TRUE(call("db_set_server_config", base).ok);  // the same login: kept
        EXPECT_EQ(store->load(), "s3cret") << key;
        ASSERT_TRUE(call("db_set_server_config", with(key, value)).ok);
        EXPECT_EQ(store->load(), std::nullopt) << key;
        EXPECT_EQ(call("db_get_store_config").value["passwordSaved"], false) << key;
        // A change that brings its own password keeps that one.
        Json changed = with(key, value);
        changed["password"] = "n3w";
        ASSERT_TRUE(call("db_set_server_config", base).ok);
        ASSERT_TRUE(call("db_set_server_config", changed).ok);
        EXPECT_EQ(store->load(), "n3w") << key;
        ASSERT_TRUE(call("db_set_server_config", base).ok);
    }
    set_server_password_store(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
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

// A saved password is tried only on the login it was saved for: a check of
// another database or user without a password typed sends none.
TEST_P(ServerStore, CheckUsesTheSavedPasswordOnlyOnItsOwnLogin) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", database},
                                              {"user", server.user}, {"password", server.password}}).ok);
    auto own = call("db_check_server", {{"host", server.host}, {"port", server.port}, {"database", database}, {"user", server.user}});
    ASSERT_TRUE(own.ok) << own.error();
    EXPECT_EQ(own.value["answers"], true) << own.value.dump();
    ASSERT_NE(database, "postgres");
    auto other = call("db_check_server", {{"host", server.host}, {"port", server.port}, {"database", "postgres"}, {"user", server.user}});
    ASSERT_TRUE(other.ok) << other.error();
    EXPECT_EQ(other.value["answers"], false) << other.value.dump();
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
    ASSERT_TRUE(call("db_set_server_config", {{"host", server.host}, {"port", server.port}, {"database", database},
                                              {"user", role}, {"password", "desk-pass"}}).ok);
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

// A second desk's role, with the grants a unit gives its desks, writes
// straight to desk 1's case file claiming desk 1's name and the old version:
// the server records the second role and raises the version, so desk 1's
// next versioned save is told of the change.
TEST_P(ServerStore, TheServerStampsTheWriterTheTimeAndTheVersion) {
    if (!on_server()) GTEST_SKIP() << "server only";
    ASSERT_TRUE(call("db_add_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName":"Desk 1"})"}}).ok);
    auto first = call("db_get_investigation_files", {{"withVersions", true}}).value.at(0);
    EXPECT_EQ(first["writtenBy"], server.user);
    EXPECT_EQ(first["version"], 1);
    const std::string role = database + "_desk2";
    std::string error;
    ASSERT_TRUE(server.admin_run("CREATE ROLE " + role + " LOGIN PASSWORD 'desk2-pass'", error)) << error;
    ASSERT_TRUE(TestServer::run_in(server.admin + " dbname=" + database,
                                   "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role, error))
        << error;
    const std::string as_desk2 = "host=" + server.host + " port=" + server.port + " dbname=" + database + " user=" +
                                 role + " password=desk2-pass";
    const std::string forged_at = "2020-01-01T00:00:00+00:00";
    ASSERT_TRUE(TestServer::run_in(as_desk2,
                                   "UPDATE investigation_files SET data_json = '{\"caseName\":\"Desk 2\"}', "
                                   "written_by = '" + server.user + "', written_at = '" + forged_at +
                                       "', version = version WHERE id = 'c1'",
                                   error))
        << error;
    ASSERT_TRUE(TestServer::run_in(as_desk2,
                                   "INSERT INTO watchlist (id, name, msisdns, imeis, created_at, version, written_by, "
                                   "written_at) VALUES ('w2', 'N', '[]', '[]', 'x', 7, '" + server.user + "', '" +
                                       forged_at + "')",
                                   error))
        << error;
    close_idle_server_connections();
    auto after = call("db_get_investigation_files", {{"withVersions", true}}).value.at(0);
    EXPECT_EQ(after["writtenBy"], role);
    EXPECT_NE(after["writtenAt"], forged_at);
    EXPECT_TRUE(std::regex_match(after["writtenAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6})?\+00:00)")))
        << after["writtenAt"];
    EXPECT_EQ(after["version"], 2);
    auto row = call("db_get_watchlist", {{"withVersions", true}}).value.at(0);
    EXPECT_EQ(row["writtenBy"], role);
    EXPECT_EQ(row["version"], 1);
    auto stale = call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName":"Desk 1 again"})"}, {"version", 1}});
    EXPECT_EQ(stale.error().rfind("Update investigation file failed: changed by " + role + " at ", 0), 0u) << stale.error();
    // The host's own updates are stamped the same way.
    ASSERT_TRUE(call("db_update_investigation_file", {{"id", "c1"}, {"dataJson", R"({"caseName":"Desk 1"})"}, {"version", 2}}).ok);
    auto mine = call("db_get_investigation_files", {{"withVersions", true}}).value.at(0);
    EXPECT_EQ(mine["writtenBy"], server.user);
    EXPECT_EQ(mine["version"], 3);
    close_idle_server_connections();
    EXPECT_TRUE(server.admin_run("DROP DATABASE " + database + " WITH (FORCE)", error)) << error;
    database.clear();
    EXPECT_TRUE(server.admin_run("DROP ROLE " + role, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(BothStores, ServerStore, ::testing::Values(Engine::Server), engine_name);

}  // namespace
}  // namespace kestrium::db::testing
