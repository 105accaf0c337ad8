// Turns one call message from the page into at most one reply.
//
// The dispatcher knows nothing of windows: the shell hands it the message text
// and a sink that delivers replies to the page. Tests drive it the same way.
#pragma once

#include "base/command.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrium {

// The member of the call message that carries this launch's invoke key.
inline constexpr std::string_view kInvokeKeyMember = "__invokeKey";
// The member that names the origin of the frame that sent the message (set
// by the host's own script in that frame, out of the page's reach); only
// frames of the application origin (kAppOrigin) may call.
inline constexpr std::string_view kFrameOriginMember = "__frameOrigin";

// Call the page's one-shot reply function `_<function_id>` with `argument`.
// May be called from any thread; called at most once per call message.
using ReplySink = std::function<void(std::uint32_t function_id, const Json& argument)>;
// Runs a unit of work on the worker pool.
using TaskRunner = std::function<void(std::function<void()>)>;

enum class Disposition {
    Dropped,   // not a call message of this launch: no reply ever
    Answered,  // answered on the calling thread (unknown command, get_app_version)
    Started,   // handed to the worker pool; the reply follows from there
};

struct DispatchResult {
    Disposition disposition;
    std::string note;  // why a message was dropped, for the host's log
};

// Decodes the arguments of `spec` from `message`, or answers the first
// "invalid args" error text.
std::variant<Args, std::string> decode_args(const CommandSpec& spec, const Json& message);

// The command of that exact name, or nullptr.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

class Dispatcher {
public:
    Dispatcher(std::string invoke_key, std::span<const CommandSpec> table, TaskRunner run_task, HostServices host);

    // Main thread. Never throws, never blocks on a command.
    DispatchResult dispatch(std::string_view message_text, const ReplySink& reply) const;

private:
    std::string invoke_key_;
    std::span<const CommandSpec> table_;
    TaskRunner run_task_;
    HostServices host_;
};

// Runs `spec` on already-read message members and sends its reply (used by
// the pool task; exposed for tests that want no pool).
void run_command(const CommandSpec& spec, const Json& message, const HostServices& host,
                 std::uint32_t callback, std::uint32_t error, const ReplySink& reply);

}  // namespace kestrium
