// The command body of the update package installer.
#pragma once

#include "base/command.h"

namespace kestrium::update {

// download_and_install_update {updateUrl, signature}: on success the process
// ends (no reply); otherwise the error text.
Outcome download_and_install_update(const Args& args, const HostServices& host);

}  // namespace kestrium::update
