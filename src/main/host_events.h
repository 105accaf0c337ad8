// Host-side work that is not a command: listeners for events the page emits
// on its event channel, and tasks started once when the window is up.
#pragma once

#include "base/command.h"

#include <span>
#include <string_view>

namespace kestrium {

struct PageEventListener {
    std::string_view event;  // e.g. the updater's check event
    // Runs on a worker thread with the event's payload (null when none).
    void (*handler)(const Json& payload, const HostServices& host);
};

// Started on a worker thread right after the window is shown.
using StartupTask = void (*)(const HostServices& host);

// The tables (host_events.cpp). A folder adds its row there, like a command.
std::span<const PageEventListener> page_event_listeners();
std::span<const StartupTask> startup_tasks();

}  // namespace kestrium
