// The GTK 3 + WebKitGTK window of the host: window "main", the application
// scheme, init scripts, the call and event channels, dialogs, downloads and
// new-window links. Everything it serves or dispatches comes from kestrium_core.
#pragma once

#include <string>

namespace kestrium::shell {

struct ShellOptions {
    std::string invoke_key;
    bool automation = false;  // let WebKitWebDriver drive the window
};

// Builds the window and runs the event loop on the calling (main) thread.
// Returns only on a start-up failure (with its message filled in); when the
// window closes the process ends with status 0, even while tasks still run.
int run_shell(int& argc, char**& argv, const ShellOptions& options, std::string& failure);

}  // namespace kestrium::shell
