/*
 * Sets a process-wide default through the environment; a variable set to nothing still counts.
 */
#include "shell/settings_backend.h"

#include <glib.h>

namespace kestrium::shell {

void choose_settings_backend() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") || g_getenv("GSETTINGS_BACKEND")) return;
    g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
}

}  // namespace kestrium::shell
