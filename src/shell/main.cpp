// Start-up of the host: invoke key, dispatcher, compiled context, window,
// event loop. See webkit_shell.cpp for the window itself.
#include "shell/webkit_shell.h"
#include "base/core_dumps.h"
#include "base/z85.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    // Before any secret is read: a core of this process would hold them.
    if (!kestrium::disable_core_dumps()) std::fputs("kestrium: could not turn core dumps off\n", stderr);
    kestrium::shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    }
    auto key = kestrium::generate_invoke_key();
    if (!key) {
        std::fputs("failed to generate invoke key\n", stderr);
        return 1;
    }
    options.invoke_key = *key;
    std::string failure;
    kestrium::shell::run_shell(argc, argv, options, failure);
    std::fprintf(stderr, "Kestrium: running the application failed: %s\n", failure.c_str());
    return 1;
}
