#include "app_commands.h"

#include "device_id.h"
#include "settings.h"

namespace kestrium {

Outcome get_app_version(const Args&, const HostServices&) { return Outcome::success(settings().version); }

Outcome get_hardware_fingerprint(const Args&, const HostServices&) { return Outcome::success(device_identifier()); }

}  // namespace kestrium
