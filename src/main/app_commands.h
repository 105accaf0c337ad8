// Bodies of the host's own commands.
#pragma once

#include "base/command.h"

namespace kestrium {

// "1.0.2", answered inline on the main thread.
Outcome get_app_version(const Args& args, const HostServices& host);
// The device identifier (base/device_id.h); never fails.
Outcome get_hardware_fingerprint(const Args& args, const HostServices& host);

}  // namespace kestrium
