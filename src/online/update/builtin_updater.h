// The host's built-in updater: asks the maker's update service for a newer
// version right after start (offering it in a native yes/no box) and whenever
// the page asks (answering with events only, so the page's own check gets one
// of its three answers), and installs through the update package installer.
#pragma once

#include "base/command.h"
#include "online/update/update_package.h"

#include <string>

namespace kestrium::update {

// Page event channel names. The page emits the first two; the host answers
// with the other two.
inline constexpr const char* kUpdateCheckEvent = "kestrium://update-check";
inline constexpr const char* kUpdateInstallEvent = "kestrium://update-install";
inline constexpr const char* kUpdateAvailableEvent = "kestrium://update-available";
inline constexpr const char* kUpdateStatusEvent = "kestrium://update-status";

inline constexpr std::uint64_t kMaxCheckAnswerBytes = 1024 * 1024;

struct UpdaterConfig {
    std::string service_base_url;  // the maker's web-service base, ending in "/api"
    std::string product_name;      // "Kestrium"
    std::string current_version;   // "1.0.2"
    std::string target;            // the platform this host was built for: "linux"
    std::string arch;              // and its architecture: "x86_64", "aarch64", ...
    // The answer is a small manifest: held in memory like the package, with
    // a bound of its own.
    HttpGetOptions check_http{120, 30, kMaxCheckAnswerBytes, {}};
    InstallOptions install;        // public key, temporary directory
};

// The platform this host was built for, as the update service names it
// ("linux"; "x86_64", "aarch64", ...). The page reads them from the host too.
const char* build_target();
const char* build_arch();

// From the build settings (service URL, update public key) and this build's platform.
UpdaterConfig updater_config_from_settings();

// The check endpoint with its query filled in.
std::string update_check_url(const UpdaterConfig& config);

struct UpdateManifest {
    std::string version;
    std::string notes;
    Json pub_date;  // text or null
    std::string url;
    std::string signature;
};

struct UpdateCheck {
    enum class Kind { Newer, NotNewer, NoContent, Failed } kind;
    UpdateManifest manifest;  // Newer only
    std::string error;        // Failed only
};

// One request to the update service.
UpdateCheck check_for_update(const UpdaterConfig& config);

// The native box's title and text for an offered version.
std::string update_dialog_title(const UpdaterConfig& config);
std::string update_dialog_text(const UpdaterConfig& config, const UpdateManifest& manifest);

// Downloads, verifies and starts the installer of `url`, then ends the
// process through host.exit_process(0). Returns the error text on failure
// (empty only when exit_process returned, as fakes in tests do). One run at a time.
std::string install_and_exit(const std::string& url, const std::string& signature, const HostServices& host,
                             const InstallOptions& options);

// The start-up check: a newer version is offered with host.ask_yes_no and
// installed on yes; failures reach the page as an update-status "ERROR".
void run_startup_update_check(const HostServices& host, const UpdaterConfig& config);

// The page's check: update-available with the manifest, update-status
// "UPTODATE", or update-status "ERROR" with the text. No dialog. A found
// update is remembered for the page's install request.
void run_page_update_check(const HostServices& host, const UpdaterConfig& config);

// The page's install request for the update its last check found.
void run_page_update_install(const HostServices& host, const UpdaterConfig& config);

// Rows of the host's start-up task and page-event tables (worker threads).
void builtin_update_startup_task(const HostServices& host);
void on_update_check_event(const Json& payload, const HostServices& host);
void on_update_install_event(const Json& payload, const HostServices& host);

}  // namespace kestrium::update
