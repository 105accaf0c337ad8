// The built-in updater against the development service's update check and
// its package files, end to end on loopback.
#include "service/dev_service.h"
#include "online/update/builtin_updater.h"
#include "online/update/tests/test_package.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrium::update::testing {
namespace {

namespace fs = std::filesystem;

TEST(DevServiceUpdate, PageCheckThenInstallFromTheReleaseFeed) {
    ScratchDir tmp;
    KeyPair key = make_key_pair();
    fs::path files = tmp.path() / "files";
    fs::create_directories(files);
    fs::path marker = tmp.path() / "marker.txt";
    Bytes zip = make_zip({{"readme.txt", "2.0.0"}, marker_installer("Vantrel-Setup.exe", marker)});
    // The temporary stream closes at the end of the statement, so the whole archive is on disk
    // before the service is asked for it.
    std::ofstream(files / "kestrium-2.0.0.zip", std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), zip.size());

    service::ServiceConfig sc;
    sc.release_feed = tmp.path() / "feed.json";
    sc.files = files;
    service::DevService svc(sc);
    std::string error;
    ASSERT_TRUE(svc.start(error)) << error;
    // The feed is read per request, so it can name the port the service got.
    std::ofstream(sc.release_feed) << Json{{"version", "2.0.0"},
                                           {"notes", "New \"map\" layers"},
                                           {"pub_date", "2026-12-01T00:00:00Z"},
                                           {"url", svc.origin() + "/files/kestrium-2.0.0.zip"},
                                           {"signature", sign(key, zip)}}
                                          .dump();

    std::vector<std::pair<std::string, Json>> events;
    std::vector<int> exits;
    HostServices host;
    // The events are only recorded, so the test can compare their names and payloads afterwards.
    host.emit_event = [&](const std::string& e, const Json& p) { events.emplace_back(e, p); };
    // Recording the status instead of ending the process lets the test go on after the install.
    host.exit_process = [&](int s) { exits.push_back(s); };

    UpdaterConfig config;
    config.service_base_url = svc.api_base();
    config.product_name = "Kestrium";
    config.current_version = "1.0.2";
    config.target = "linux";
    config.arch = "x86_64";
    config.install.public_key = key.public_key;
    // The updater works inside the scratch folder, which is removed together with the test's other
    // files.
    config.install.temp_dir = tmp.path();

    run_page_update_check(host, config);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, kUpdateAvailableEvent);
    EXPECT_EQ(events[0].second,
              (Json{{"version", "2.0.0"}, {"date", "2026-12-01T00:00:00Z"}, {"body", "New \"map\" layers"}}));

    run_page_update_install(host, config);
    // Comparing the whole vector checks both that the exit was asked for exactly once and that its
    // status was 0.
    EXPECT_EQ(exits, std::vector<int>{0});
    ASSERT_TRUE(wait_for_file(marker));
    EXPECT_EQ(read_lines(marker)[1], "/S");

    // Once this version is current the service answers 204: up to date.
    events.clear();
    // The feed still offers 2.0.0, so raising the current version to the same number is enough to
    // turn the answer round. The events were cleared first so that the size check below counts
    // this second check alone.
    config.current_version = "2.0.0";
    run_page_update_check(host, config);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, (Json{{"status", "UPTODATE"}}));
    svc.stop();
}

}  // namespace
}  // namespace kestrium::update::testing
