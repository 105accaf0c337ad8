/*
 * Turns off core files through two separate kernel settings, trying the second even when the first
 * fails.
 */
#include "base/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kestrium {

bool disable_core_dumps() {
    rlimit none{0, 0};
    const bool limit = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool dumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limit && dumpable;
}

}  // namespace kestrium
