// Prints how fast the host serves its largest embedded asset: every request
// decompresses it anew (nothing is cached), so this is the cost the tower
// loader pays per file.
#include "main/asset_server.h"

#include <chrono>
#include <cstdio>
#include <sstream>

int main(int argc, char** argv) {
    using namespace kestrium;
    const AssetTable& table = embedded_assets();
    const AssetEntry* largest = nullptr;
    std::size_t stored = 0, original = 0;
    for (const auto& c : table.contents) {
        stored += c.size;
        original += c.original_size;
    }
    // Entries point into contents by index, so size is looked up through e.content. The comparison
    // is strict, so among equal sizes the first entry wins.
    for (const auto& e : table.entries) {
        if (!largest || table.contents[e.content].original_size > table.contents[largest->content].original_size) {
            largest = &e;
        }
    }
    if (!largest) {
        std::puts("no embedded assets (build the interface first)");
        return 1;
    }
    const int requests = argc > 1 ? std::atoi(argv[1]) : 20;
    // The server's log goes to memory, which keeps terminal output out of the timings.
    std::ostringstream log;
    AssetServer server(table, content_security_policy(), log);
    const std::string uri = std::string(kAppOrigin) + std::string(largest->key);
    const auto& c = table.contents[largest->content];
    (void)uri;

    std::printf("asset table: %zu keys, %zu stored contents, %.1f MB stored (%.1f MB uncompressed)\n",
                table.entries.size(), table.contents.size(), stored / 1e6, original / 1e6);
    std::printf("largest asset: %.*s, %.2f MB (%.2f MB stored)\n", int(largest->key.size()), largest->key.data(),
                c.original_size / 1e6, c.size / 1e6);
    // Serves one asset `requests` times and prints the mean and best time. It returns false as
    // soon as an answer is absent or its body is not of the uncompressed size, because the time of
    // a wrong answer says nothing.
    auto measure = [&](const AssetEntry& e) {
        const auto& content = table.contents[e.content];
        const std::string u = std::string(kAppOrigin) + std::string(e.key);
        double best = 1e9, total = 0;
        for (int i = 0; i < requests; ++i) {
            // Only serve() lies between the two clock readings; the URI is built once, before the
            // loop.
            auto t0 = std::chrono::steady_clock::now();
            auto r = server.serve(u);
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!r || r->body.size() != content.original_size) return false;
            best = std::min(best, ms);
            total += ms;
        }
        // The rate counts uncompressed megabytes of 1,000,000 bytes: 10 MB at a mean of 50 ms is
        // 200 MB/s.
        const double mean = total / requests;
        std::printf("  %.*s (%.2f MB, %.2f MB stored): mean %.2f ms, best %.2f ms per request over %d; %.0f MB/s\n",
                    int(e.key.size()), e.key.data(), content.original_size / 1e6, content.size / 1e6, mean, best,
                    requests, content.original_size / 1e6 / (mean / 1e3));
        return true;
    };
    std::puts("serve (decompress) per request:");
    if (!measure(*largest)) {
        std::puts("serving failed");
        return 1;
    }
    // The largest file below /tower-database/, if there is one. rfind() with position 0 can match
    // only at the start of the key, so it works as a prefix test.
    const AssetEntry* tower = nullptr;
    for (const auto& e : table.entries) {
        if (e.key.rfind("/tower-database/", 0) == 0 &&
            (!tower || table.contents[e.content].original_size > table.contents[tower->content].original_size)) {
            tower = &e;
        }
    }
    // When the tower file is also the largest asset it has been measured above and is not
    // repeated.
    if (tower && tower != largest && !measure(*tower)) return 1;
    auto t0 = std::chrono::steady_clock::now();
    // The small page shows the fixed cost per request. The total is divided by the same 200 below,
    // so the two numbers must change together.
    for (int i = 0; i < 200; ++i) (void)server.serve(std::string(kAppOrigin) + "/index.html");
    std::printf("index.html per request (nonces and policy included): %.3f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 200);
    return 0;
}
