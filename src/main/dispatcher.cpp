#include "main/dispatcher.h"

#include "base/json_nesting.h"
#include "base/settings.h"
#include "main/asset_server.h"

#include <exception>
#include <memory>
#include <optional>

namespace kestrium {
namespace {

// nlohmann's messages start with "[json.exception.type_error.302] "; the
// page gets only the description after it.
std::string reader_description(const std::exception& e) {
    std::string_view what = e.what();
    if (!what.empty() && what.front() == '[') {
        auto end = what.find("] ");
        if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

std::optional<std::string> type_mismatch(const ArgSpec& arg, const Json& value) {
    try {
        switch (arg.kind) {
            case ArgKind::Text:
                (void)value.get<std::string>();
                return std::nullopt;
            case ArgKind::TextList:
                (void)value.get<std::vector<std::string>>();
                return std::nullopt;
            case ArgKind::Custom:
                return arg.check ? arg.check(value) : std::nullopt;
        }
    } catch (const std::exception& e) {
        return reader_description(e);
    }
    return std::nullopt;
}

bool read_reply_id(const Json& message, const char* member, std::uint32_t& out) {
    auto it = message.find(member);
    if (it == message.end() || !it->is_number_unsigned()) return false;
    auto v = it->get<std::uint64_t>();
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// The call message with every array or object nested past the limit left
// out, so that a message refused for its depth can still be answered.
Json parse_shallow_part(std::string_view text) {
    const int limit = static_cast<int>(kJsonNestingLimit);
    return Json::parse(
        text,
        [limit](int depth, Json::parse_event_t event, Json&) {
            // `depth` counts the levels above this one; the outermost value has 0.
            return !((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                     depth >= limit);
        },
        /*allow_exceptions=*/false);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escape_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int v = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int h = hex_value(text[i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// The page's JSON.stringify writes a lone UTF-16 surrogate of a text as an
// escape that no JSON reader accepts. With each one written as U+FFFD, the
// message can be read far enough to answer its caller; nullopt when the text
// holds none.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
    std::string out;
    bool changed = false;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
            out.append(text.substr(i, 2));  // any other escape, "\\" among them
            i += 2;
            continue;
        }
        const int unit = escape_unit(text, i);
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high) {
            const int next = escape_unit(text, i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text.substr(i, 12));
                i += 12;
                continue;
            }
        }
        if (high || low) {
            out += "\\ufffd";
            changed = true;
        } else {
            out.append(text.substr(i, 6));
        }
        i += 6;
    }
    if (!changed) return std::nullopt;
    return out;
}

std::string parse_failure(std::string_view text) {
    try {
        (void)Json::parse(text);
    } catch (const std::exception& e) {
        return reader_description(e);
    }
    return "not JSON";
}

}  // namespace

std::variant<Args, std::string> decode_args(const CommandSpec& spec, const Json& message) {
    Json members = Json::object();
    for (const ArgSpec& arg : spec.args) {
        const std::string key = arg.key;
        auto it = message.find(key);
        const bool absent = it == message.end();
        if (arg.optional && (absent || it->is_null())) continue;
        std::string prefix = "invalid args `" + key + "` for command `" + std::string(spec.name) + "`: ";
        if (absent) {
            return prefix + "command " + std::string(spec.name) + " missing required key " + key;
        }
        if (auto why = type_mismatch(arg, *it)) return prefix + *why;
        members[key] = *it;
    }
    return Args(std::move(members));
}

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
    for (const CommandSpec& spec : table) {
        // Rows without a body are commands not built into this host yet.
        if (spec.handler && spec.name.size() == name.size() && spec.name == name) return &spec;
    }
    return nullptr;
}

void run_command(const CommandSpec& spec, const Json& message, const HostServices& host,
                 std::uint32_t callback, std::uint32_t error, const ReplySink& reply) {
    auto decoded = decode_args(spec, message);
    if (auto* why = std::get_if<std::string>(&decoded)) {
        reply(error, Json(*why));
        return;
    }
    Outcome outcome = Outcome::failure("");
    try {
        outcome = spec.handler(std::get<Args>(decoded), host);
    } catch (const std::exception& e) {
        // Bodies are not meant to throw; one that does still answers once.
        outcome = Outcome::failure(std::string(spec.name) + " failed: " + e.what());
    } catch (...) {
        outcome = Outcome::failure(std::string(spec.name) + " failed");
    }
    if (outcome.is_no_reply()) return;
    if (outcome.ok()) {
        reply(callback, outcome.value());
    } else {
        reply(error, Json(outcome.error()));
    }
}

Dispatcher::Dispatcher(std::string invoke_key, std::span<const CommandSpec> table, TaskRunner run_task,
                       HostServices host)
    : invoke_key_(std::move(invoke_key)), table_(table), run_task_(std::move(run_task)), host_(std::move(host)) {}

DispatchResult Dispatcher::dispatch(std::string_view message_text, const ReplySink& reply) const {
    // Arguments nested past the limit would overflow the stack when they are
    // copied or written back; they are refused once the reply is known.
    const auto too_deep = json_nesting_fault(message_text);
    Json message = too_deep ? parse_shallow_part(message_text)
                            : Json::parse(message_text, nullptr, /*allow_exceptions=*/false);
    // A message the reader refuses only for a lone surrogate still names its
    // caller: it is answered with the reader's error instead of vanishing.
    std::optional<std::string> unreadable;
    if (message.is_discarded() && !too_deep) {
        if (auto repaired = with_lone_surrogates_replaced(message_text)) {
            message = Json::parse(*repaired, nullptr, /*allow_exceptions=*/false);
            if (!message.is_discarded()) unreadable = parse_failure(message_text);
        }
    }
    if (message.is_discarded()) return {Disposition::Dropped, "call message is not JSON"};
    if (!message.is_object()) return {Disposition::Dropped, "call message is not a JSON object"};

    auto key = message.find(std::string(kInvokeKeyMember));
    if (key == message.end() || !key->is_string()) return {Disposition::Dropped, "call message without invoke key"};
    if (key->get_ref<const std::string&>() != invoke_key_) return {Disposition::Dropped, "call message with a foreign invoke key"};
    auto origin = message.find(std::string(kFrameOriginMember));
    if (origin == message.end() || !origin->is_string() || origin->get_ref<const std::string&>() != kAppOrigin) {
        return {Disposition::Dropped, "call message from a frame of another origin"};
    }

    std::uint32_t callback = 0, error = 0;
    if (!read_reply_id(message, "callback", callback) || !read_reply_id(message, "error", error)) {
        return {Disposition::Dropped, "call message without reply functions"};
    }
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return {Disposition::Dropped, "call message without command name"};
    const std::string name = cmd->get<std::string>();
    if (too_deep) {
        reply(error, Json("Invalid JSON: " + *too_deep));
        return {Disposition::Answered, {}};
    }
    if (unreadable) {
        reply(error, Json("Invalid JSON: the arguments of " + name + " are not valid JSON text (" + *unreadable + ")"));
        return {Disposition::Answered, {}};
    }

    const CommandSpec* spec = find_command(table_, name);
    if (!spec) {
        reply(error, Json("command " + name + " not found"));
        return {Disposition::Answered, {}};
    }
    if (spec->runs_inline) {
        run_command(*spec, message, host_, callback, error, reply);
        return {Disposition::Answered, {}};
    }
    auto shared = std::make_shared<Json>(std::move(message));
    run_task_([spec, shared, host = host_, callback, error, reply] {
        run_command(*spec, *shared, host, callback, error, reply);
    });
    return {Disposition::Started, {}};
}

}  // namespace kestrium
