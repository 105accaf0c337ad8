/*
 * Asks the update service for a newer version and, once the user or the page agrees, installs the
 * package and ends the program. At startup the check, the question and the install run in one
 * pass. From the page they are two events: the check keeps the offer it found in pending_update,
 * and the install request picks it up from there. Both paths share check_for_update and
 * install_and_exit, and report to the page through status events. The configuration is built anew
 * from the settings for each entry point.
 */
#include "online/update/builtin_updater.h"

#include "base/settings.h"
#include "online/service_url.h"
#include "online/update/semver.h"

#include <mutex>
#include <optional>

namespace kestrium::update {
namespace {

// Target and architecture describe this build, not the machine it runs on: a 32-bit x86 build on a
// 64-bit system still asks for i686.
constexpr const char* kBuildTarget = "linux";
#if defined(__x86_64__)
constexpr const char* kBuildArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kBuildArch = "aarch64";
#elif defined(__i386__)
constexpr const char* kBuildArch = "i686";
#elif defined(__arm__)
constexpr const char* kBuildArch = "armv7";
#else
constexpr const char* kBuildArch = "unknown";
#endif

// Encodes a query value byte by byte and leaves only letters, digits and - _ . ~ as they are. It
// matters for versions with build metadata, where a bare '+' could be read as a space: '+' is
// 0x2B, so the two hex lookups give 2 and B, written as %2B.
std::string percent_encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes above 127 positive; a negative value would be invalid for isalnum
    // and as an index into hex.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void emit_status(const HostServices& host, const std::string& status, const std::string* error = nullptr) {
    // Without an event hook the status is dropped, so callers need not check for one.
    if (!host.emit_event) return;
    Json payload = {{"status", status}};
    if (error) payload["error"] = *error;
    host.emit_event(kUpdateStatusEvent, payload);
}

// The update the page's last check found, for its install request.
std::mutex pending_mutex;
// Guarded by pending_mutex. It stays after an install attempt, so a failed install can be tried
// again, and the next newer offer found by a page check replaces it.
std::optional<UpdateManifest> pending_update;

// Packages come from the service that announced them.
// The package must be signed as the version the answer offered, and that
// must be newer than this program.
InstallOptions install_options(const UpdaterConfig& config, const UpdateManifest& offered) {
    InstallOptions o = config.install;
    // A service URL set for installs wins; the base URL only fills a gap.
    if (o.service_url.empty()) o.service_url = config.service_base_url;
    o.running_version = config.current_version;
    o.offered_version = offered.version;
    return o;
}

// A member of the wrong type counts as missing, because get<std::string> would throw on it.
std::string text_member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const char* build_target() { return kBuildTarget; }
const char* build_arch() { return kBuildArch; }

UpdaterConfig updater_config_from_settings() {
    const Settings& s = settings();
    UpdaterConfig c;
    c.service_base_url = online::remote_api_base_url();
    c.product_name = s.product_name;
    c.current_version = s.version;
    c.target = kBuildTarget;
    c.arch = kBuildArch;
    c.install.public_key = s.update_public_key;
    c.install.service_url = c.service_base_url;
    c.install.running_version = s.version;
    return c;
}

std::string update_check_url(const UpdaterConfig& config) {
    // Trailing slashes are removed first, so a base with none, one or several gives the same URL.
    std::string base = config.service_base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/check-update.php?version=" + percent_encode(config.current_version) +
           "&target=" + percent_encode(config.target) + "&arch=" + percent_encode(config.arch);
}

// Sorts the service's answer into one of four kinds, and the callers decide what each means to the
// user. The manifest is filled only for Newer and the error text only for Failed.
UpdateCheck check_for_update(const UpdaterConfig& config) {
    auto failed = [](std::string text) { return UpdateCheck{UpdateCheck::Kind::Failed, {}, std::move(text)}; };
    auto got = http_get(update_check_url(config), config.check_http);
    // HttpError means that no reply was obtained; a reply with an unwelcome status is handled
    // below.
    if (auto* err = std::get_if<HttpError>(&got)) return failed("Update check failed: " + err->cause);
    const auto& reply = std::get<HttpReply>(got);
    if (reply.status == 204) return {UpdateCheck::Kind::NoContent, {}, {}};
    if (reply.status != 200)
        return failed("Update check failed: the update service answered HTTP " + std::to_string(reply.status));

    // With exceptions off, malformed text gives a discarded value, which is not an object either,
    // so the next test covers both cases.
    Json body = Json::parse(reply.body.begin(), reply.body.end(), nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return failed("Update check failed: the update service's answer is not a JSON object");
    UpdateManifest m;
    m.version = text_member(body, "version");
    m.notes = text_member(body, "notes");
    m.url = text_member(body, "url");
    m.signature = text_member(body, "signature");
    if (auto it = body.find("pub_date"); it != body.end() && it->is_string()) m.pub_date = *it;
    auto latest = parse_semver(m.version);
    if (!latest) return failed("Update check failed: the update service's answer has no valid version");
    auto current = parse_semver(config.current_version);
    // An equal version is not newer: 2.0.0 against 2.0.0 compares as 0 and ends here. If the
    // running version cannot be parsed, the comparison is skipped and the offer counts as newer.
    if (current && compare_semver(*latest, *current) <= 0) return {UpdateCheck::Kind::NotNewer, {}, {}};
    // Tested only after the comparison, so an answer naming the current version may leave out the
    // URL.
    if (m.url.empty()) return failed("Update check failed: the update service's answer has no package URL");
    return {UpdateCheck::Kind::Newer, std::move(m), {}};
}

std::string update_dialog_title(const UpdaterConfig& config) {
    return "A new version of " + config.product_name + " is available! ";
}

// Single and double quotes are dropped from the notes for the dialog only; the page's event
// carries them unchanged.
std::string update_dialog_text(const UpdaterConfig& config, const UpdateManifest& manifest) {
    std::string notes;
    for (char c : manifest.notes)
        if (c != '\'' && c != '"') notes += c;
    return config.product_name + " " + manifest.version + " is now available -- you have " + config.current_version +
           ".\n\nWould you like to install it now?\n\nRelease Notes:\n" + notes;
}

// Returns the error text, or an empty string when the package was installed. Callers see the empty
// string only if the host has no exit hook or the hook returns.
std::string install_and_exit(const std::string& url, const std::string& signature, const HostServices& host,
                             const InstallOptions& options) {
    // One install at a time: two runs would start two installers over the
    // same program. On success the process ends while this is held.
    static std::mutex install_mutex;
    std::lock_guard lock(install_mutex);
    auto result = install_update_package(url, signature, options);
    if (auto* err = std::get_if<std::string>(&result)) return *err;
    // The installer replaces this program; it must not find us still running.
    if (host.exit_process) host.exit_process(0);
    return {};
}

// An up-to-date program stays silent here, while the page check below reports UPTODATE for the
// same result.
void run_startup_update_check(const HostServices& host, const UpdaterConfig& config) {
    UpdateCheck check = check_for_update(config);
    switch (check.kind) {
    case UpdateCheck::Kind::NotNewer:
        return;
    case UpdateCheck::Kind::NoContent: {
        std::string text = "No updates available";
        emit_status(host, "ERROR", &text);
        return;
    }
    case UpdateCheck::Kind::Failed:
        emit_status(host, "ERROR", &check.error);
        return;
    case UpdateCheck::Kind::Newer:
        break;
    }
    // Without a way to ask, nothing is installed: this path needs an explicit yes.
    if (!host.ask_yes_no) return;
    if (!host.ask_yes_no(update_dialog_title(config), update_dialog_text(config, check.manifest))) return;
    std::string error = install_and_exit(check.manifest.url, check.manifest.signature, host, install_options(config, check.manifest));
    if (!error.empty()) emit_status(host, "ERROR", &error);
}

void run_page_update_check(const HostServices& host, const UpdaterConfig& config) {
    UpdateCheck check = check_for_update(config);
    switch (check.kind) {
    case UpdateCheck::Kind::NotNewer:
    case UpdateCheck::Kind::NoContent:  // the service's way of saying "current"
        emit_status(host, "UPTODATE");
        return;
    case UpdateCheck::Kind::Failed:
        emit_status(host, "ERROR", &check.error);
        return;
    case UpdateCheck::Kind::Newer:
        break;
    }
    {
        // The offer is stored before the event goes out, so an install request made in answer to
        // it finds the offer. The lock ends with this block; if the host handled such a request
        // inside emit_event, holding the lock would deadlock.
        std::lock_guard lock(pending_mutex);
        pending_update = check.manifest;
    }
    if (host.emit_event)
        host.emit_event(kUpdateAvailableEvent,
                        Json{{"version", check.manifest.version},
                             {"date", check.manifest.pub_date},
                             {"body", check.manifest.notes}});
}

void run_page_update_install(const HostServices& host, const UpdaterConfig& config) {
    std::optional<UpdateManifest> update;
    {
        // Copies the offer and lets go of the lock, so a long install does not block a page check
        // that wants to store a new one.
        std::lock_guard lock(pending_mutex);
        update = pending_update;
    }
    if (!update) {
        std::string text = "No update to install: check for updates first.";
        emit_status(host, "ERROR", &text);
        return;
    }
    // URL, signature and version all come from the same stored offer, so they belong together even
    // if another check replaces it meanwhile.
    std::string error = install_and_exit(update->url, update->signature, host, install_options(config, *update));
    if (!error.empty()) emit_status(host, "ERROR", &error);
}

void builtin_update_startup_task(const HostServices& host) {
    run_startup_update_check(host, updater_config_from_settings());
}

void on_update_check_event(const Json&, const HostServices& host) {
    run_page_update_check(host, updater_config_from_settings());
}

// The event's payload is ignored: the page can ask for an install but cannot name the package.
void on_update_install_event(const Json&, const HostServices& host) {
    run_page_update_install(host, updater_config_from_settings());
}

}  // namespace kestrium::update
