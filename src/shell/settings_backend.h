#pragma once

namespace kestrium::shell {

// Picks the in-memory GSettings back end when no session bus is there (a bare
// X server, Xvfb, a remote shell): dconf would try to start a bus for every
// write and print a warning each time. A session with a bus, or a back end the
// user chose through GSETTINGS_BACKEND, is left as it is. Call before GTK starts.
void choose_settings_backend();

}  // namespace kestrium::shell
