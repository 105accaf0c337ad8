// Host listeners for page events and the start-up tasks. Rows are added by
// the folders that own them (the built-in updater adds its check here).
#include "main/host_events.h"

#include "online/update/builtin_updater.h"

namespace kestrium {
namespace {

// std::span of an empty table: keep one inert row and cut it off.
void no_event(const Json&, const HostServices&) {}
void no_task(const HostServices&) {}

constexpr PageEventListener kListeners[] = {
    {"", no_event},
    {update::kUpdateCheckEvent, update::on_update_check_event},
    {update::kUpdateInstallEvent, update::on_update_install_event},
};
constexpr StartupTask kStartup[] = {
    no_task,
    update::builtin_update_startup_task,
};

}  // namespace

std::span<const PageEventListener> page_event_listeners() { return std::span(kListeners).subspan(1); }
std::span<const StartupTask> startup_tasks() { return std::span(kStartup).subspan(1); }

}  // namespace kestrium
