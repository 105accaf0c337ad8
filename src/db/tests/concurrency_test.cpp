// Several hosts' command layers writing the same tables at once: every
// acknowledged write is read back, and no update of a shared case file is lost.
#include "db/tests/both_stores.h"

#include <atomic>
#include <thread>

namespace kestrium::db::testing {
namespace {

using ManyWriters = BothStores;

// Adds from all threads must survive, and the counter proves the version check: an increment based
// on a stale read has to be refused, or the final count would fall short.
TEST_P(ManyWriters, EveryAcknowledgedWriteIsReadBackAndNoUpdateIsLost) {
    constexpr int kHosts = 4;
    constexpr int kRows = 25;
    constexpr int kIncrements = 10;
    ASSERT_TRUE(call("db_add_investigation_file", {{"id", "shared"}, {"dataJson", R"({"count":0})"}}).ok);

    std::atomic<int> conflicts{0};
    // Each thread writes only its own slot here and in failures, so these need no lock; the
    // conflict count is shared and therefore atomic.
    std::vector<std::vector<std::string>> acknowledged(kHosts);
    std::vector<std::string> failures(kHosts);
    auto host = [&](int h) {
        for (int i = 0; i < kRows; ++i) {
            // The thread number in the id keeps the hosts' rows apart, so no add replaces
            // another's.
            std::string id = "h" + std::to_string(h) + "-" + std::to_string(i);
            auto r = call("db_add_watchlist", watchlist_args(id));
            auto s = call("db_add_entity_profiler_history", {{"searchId", id}});
            if (r.ok && s.ok) acknowledged[h].push_back(id);
            else if (failures[h].empty()) failures[h] = r.ok ? s.error() : r.error();
        }
        // Read, add one, save with the version read; on a conflict read again.
        for (int done = 0; done < kIncrements;) {
            auto list = call("db_get_investigation_files", {{"withVersions", true}});
            if (!list.ok) {
                failures[h] = list.error();
                return;
            }
            // shared is the only case file, so it is the first row.
            const Json& row = list.value[0];
            Json doc = row["document"];
            doc["count"] = doc["count"].get<int>() + 1;
            // The version read with the document travels back with it; a save by another thread in
            // between makes it stale.
            auto r = call("db_update_investigation_file",
                          {{"id", "shared"}, {"dataJson", doc.dump()}, {"version", row["version"]}});
            if (r.ok) {
                ++done;
            } else if (r.error().find("; reload it") != std::string::npos) {
                // done stays as it is, so the loop reads the fresh count and tries again.
                ++conflicts;
            } else {
                failures[h] = r.error();
                return;
            }
        }
    };
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) hosts.emplace_back(host, h);
    for (auto& t : hosts) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");

    auto rows = call("db_get_watchlist").value;
    std::set<std::string> listed;
    for (const auto& row : rows) listed.insert(row["id"].get<std::string>());
    std::size_t total = 0;
    for (const auto& ids : acknowledged) {
        total += ids.size();
        for (const auto& id : ids) EXPECT_TRUE(listed.count(id)) << id << " was acknowledged but is not listed";
    }
    // With nothing failed this is 4 * 25 = 100. The equal size below also shows that no id is
    // listed beyond the acknowledged ones.
    EXPECT_EQ(total, std::size_t{kHosts * kRows});
    EXPECT_EQ(listed.size(), total);
    EXPECT_EQ(store_query("SELECT count(*) FROM entity_profiler_history"), std::vector<std::string>{std::to_string(total)});
    auto shared = call("db_get_investigation_files", {{"withVersions", true}}).value[0];
    EXPECT_EQ(shared["document"]["count"], kHosts * kIncrements) << conflicts.load() << " conflicts on the way";
    // The file starts at version 1 and 40 saves raise it to 41; refused saves leave the version
    // alone.
    EXPECT_EQ(shared["version"], 1 + kHosts * kIncrements);
}

INSTANTIATE_TEST_SUITE_P(BothStores, ManyWriters, ::testing::Values(Engine::File, Engine::Server), engine_name);

}  // namespace
}  // namespace kestrium::db::testing
