// The host holds the AI key, the database password and the device secret
// in memory: a core dump of it would write them to disk for anyone who may
// read the dump. Called first thing in main.
#pragma once

namespace kestrium {

// No core file (RLIMIT_CORE 0) and not dumpable (no core, no attaching by
// other processes of the user). False when the system refused either.
bool disable_core_dumps();

}  // namespace kestrium
