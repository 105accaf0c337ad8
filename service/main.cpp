// kestrium_service: the development stand-in for the maker's web service.
//
//   kestrium_service --port 8787 [--host 127.0.0.1] [--feed release.json]
//       [--announcements announcements.json] [--db service.sqlite]
//       [--files DIR] [--provider-base URL] [--allow-origin ORIGIN]...
//
// The AI proxy's provider key comes from KESTRIUM_PROXY_API_KEY or
// GEMINI_API_KEY in this process's environment.
#include "service/dev_service.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>

namespace {

// Gives 2 back so that main can return it at once as the exit status. A server that fails to start
// exits with 1, which lets a script tell the two apart.
int usage(const char* why) {
    std::fprintf(stderr,
                 "kestrium_service: %s\n"
                 "usage: kestrium_service --port N [--host ADDR] [--feed FILE] [--announcements FILE]\n"
                 "       [--db FILE] [--files DIR] [--provider-base URL] [--allow-origin ORIGIN]...\n",
                 why);
    return 2;
}

// A variable that is set but empty counts as unset, so an empty KESTRIUM_PROXY_API_KEY still lets
// GEMINI_API_KEY be used.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    kestrium::service::ServiceConfig config;
    bool have_port = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Each option takes a value, so a lone last argument is refused here before its name is
        // even looked at.
        if (i + 1 >= argc) return usage(("missing value for " + arg).c_str());
        std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first character that is no digit: "80a" leaves end at the "a"
            // and is refused. A number too large for long comes back as LONG_MAX and fails the
            // range test.
            if (*end != '\0' || port < 0 || port > 65535) return usage("--port needs a number from 0 to 65535");
            config.port = static_cast<int>(port);
            have_port = true;
        } else if (arg == "--host") {
            config.host = value;
        } else if (arg == "--feed") {
            config.release_feed = value;
        } else if (arg == "--announcements") {
            config.announcements = value;
        } else if (arg == "--db") {
            config.database = value;
        } else if (arg == "--files") {
            config.files = value;
        } else if (arg == "--provider-base") {
            config.provider_base = value;
        } else if (arg == "--allow-origin") {
            // Adds to the default origins; it does not replace them.
            config.allowed_origins.push_back(value);
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (!have_port) return usage("--port is required");
    if (const char* key = env("KESTRIUM_PROXY_API_KEY")) config.provider_key = key;
    else if (const char* gkey = env("GEMINI_API_KEY")) config.provider_key = gkey;
    if (config.host != "127.0.0.1" && config.host != "localhost" && config.host != "::1")
        std::fprintf(stderr, "kestrium_service: warning: listening on %s, not loopback\n", config.host.c_str());

    // Signals are taken on a thread of our own, so stopping the server is an
    // ordinary call rather than work inside a signal handler.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Must come before start(): new threads inherit this mask. A thread started earlier could
    // still receive SIGINT with its default action, which ends the process without stop().
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    kestrium::service::DevService service(config);
    std::string error;
    if (!service.start(error)) {
        std::fprintf(stderr, "kestrium_service: %s\n", error.c_str());
        return 1;
    }
    std::printf("kestrium_service: listening on %s (proxy %s)\n", service.api_base().c_str(),
                config.provider_key.empty() ? "without a provider key" : "with a provider key");
    // Output to a pipe or file is buffered in full, so without the flush a parent process would
    // not see the address, or the port chosen for --port 0, while the server runs.
    std::fflush(stdout);

    // Detached because wait() could also return without a signal; joining a thread still inside
    // sigwait would then hang the exit.
    std::thread([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        service.stop();
    }).detach();
    service.wait();
    return 0;
}
