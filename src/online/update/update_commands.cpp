/*
 * Turns the page's update request into an install attempt: settings give the options, arguments
 * the address and signature, and returned or thrown errors become failure outcomes.
 */
#include "online/update/update_commands.h"

#include "online/update/builtin_updater.h"

#include <exception>

namespace kestrium::update {

Outcome download_and_install_update(const Args& args, const HostServices& host) {
    try {
        UpdaterConfig config = updater_config_from_settings();
        // With offered_version empty, signed_version_fault skips the offer match but still demands
        // a version newer than the running one.
        InstallOptions options = config.install;
        // The version the page's update answer offered, when it sends one.
        options.offered_version = args.optional_text("version").value_or("");
        std::string error = install_and_exit(args.text("updateUrl"), args.text("signature"), host, options);
        if (!error.empty()) return Outcome::failure(error);
        return Outcome::no_reply();
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("Update failed: ") + e.what());
    }
}

}  // namespace kestrium::update
