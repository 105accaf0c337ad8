#include "online/update/update_commands.h"

#include "online/update/builtin_updater.h"

#include <exception>

namespace kestrium::update {

Outcome download_and_install_update(const Args& args, const HostServices& host) {
    try {
        UpdaterConfig config = updater_config_from_settings();
        std::string error = install_and_exit(args.text("updateUrl"), args.text("signature"), host, config.install);
        if (!error.empty()) return Outcome::failure(error);
        return Outcome::no_reply();
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("Update failed: ") + e.what());
    }
}

}  // namespace kestrium::update
