/*
 * Both bodies ignore their arguments and the host and wrap one value in a success.
 */
#include "main/app_commands.h"

#include "base/device_id.h"
#include "base/settings.h"

namespace kestrium {

Outcome get_app_version(const Args&, const HostServices&) { return Outcome::success(settings().version); }

Outcome get_hardware_fingerprint(const Args&, const HostServices&) { return Outcome::success(device_identifier()); }

}  // namespace kestrium
