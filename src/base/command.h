// The contract between the dispatcher and every command body.
//
// A command body is a free function from already-decoded arguments to one
// Outcome: a JSON value or an error text, never both, never an exception.
// The dispatcher (main/dispatcher.h) checks every argument against the
// command's ArgSpec list before the body runs, so a body may read its
// arguments without checking them again.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrium {

class OfferedFiles;  // main/offered_files.h

using Json = nlohmann::ordered_json;

class Outcome {
public:
    static Outcome success(Json value = nullptr) { return Outcome(std::move(value)); }
    static Outcome failure(std::string text) { return Outcome(Error{std::move(text)}); }
    // The process is ending (an update installer took over): nothing is sent back.
    static Outcome no_reply() { return Outcome(NoReply{}); }

    bool ok() const { return std::holds_alternative<Json>(v_); }
    bool is_no_reply() const { return std::holds_alternative<NoReply>(v_); }
    const Json& value() const { return std::get<Json>(v_); }
    const std::string& error() const { return std::get<Error>(v_).text; }

private:
    struct Error { std::string text; };
    struct NoReply {};
    explicit Outcome(Json v) : v_(std::move(v)) {}
    explicit Outcome(Error e) : v_(std::move(e)) {}
    explicit Outcome(NoReply n) : v_(n) {}
    std::variant<Json, Error, NoReply> v_;
};

// How one argument is checked before the body runs.
enum class ArgKind {
    Text,      // JSON string
    TextList,  // JSON array of strings
    Custom,    // checked by ArgSpec::check (records such as InvokeGeminiParams)
};

// Returns the JSON reader's description of why `value` does not fit, or nullopt.
using ArgCheck = std::optional<std::string> (*)(const Json& value);

struct ArgSpec {
    const char* key;     // camelCase member of the call message
    ArgKind kind;
    bool optional = false;  // absent or null decodes as none
    ArgCheck check = nullptr;  // only for ArgKind::Custom
};

// Decoded arguments of one call. Keys not in the command's spec are not here.
class Args {
public:
    explicit Args(Json members) : members_(std::move(members)) {}
    // Required text / list: guaranteed present and well-typed by the dispatcher.
    const std::string& text(std::string_view key) const { return members_.at(std::string(key)).get_ref<const std::string&>(); }
    std::vector<std::string> text_list(std::string_view key) const { return members_.at(std::string(key)).get<std::vector<std::string>>(); }
    // Optional text: nullopt when absent or null.
    std::optional<std::string> optional_text(std::string_view key) const {
        auto it = members_.find(std::string(key));
        if (it == members_.end() || it->is_null()) return std::nullopt;
        return it->get<std::string>();
    }
    // The raw member (null when absent), for Custom arguments.
    const Json& raw(std::string_view key) const {
        static const Json null_value;
        auto it = members_.find(std::string(key));
        return it == members_.end() ? null_value : *it;
    }

private:
    Json members_;
};

// What a command may ask of the host beyond its arguments. Every member is
// safe to call from a worker thread.
struct HostServices {
    // Send an event to the page's event channel (listen/emit).
    std::function<void(const std::string& event, const Json& payload)> emit_event;
    // End the process with this status (after an update installer was started).
    std::function<void(int status)> exit_process;
    // Ask the user a yes/no question in a native box modal to the window;
    // blocks the calling worker until answered. Never call it on the main thread.
    std::function<bool(const std::string& title, const std::string& text)> ask_yes_no;
    // The files the user dropped on the window or picked in its file chooser
    // (none where the host has no window).
    std::shared_ptr<OfferedFiles> offered_files;
};

using Handler = Outcome (*)(const Args& args, const HostServices& host);

struct CommandSpec {
    std::string_view name;
    std::span<const ArgSpec> args;
    Handler handler;
    bool runs_inline = false;  // answered on the main thread (get_app_version only)
};

// The one table of commands the page may call (command_table.cpp).
std::span<const CommandSpec> command_table();

}  // namespace kestrium
