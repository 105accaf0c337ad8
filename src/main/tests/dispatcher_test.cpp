/*
 * Checks the path of a call from the page's JSON text to its reply: key and origin, command
 * lookup, argument decoding, the command's body and the callback that gets the result. call()
 * builds a valid message, a Dispatcher gets it with a sink from Replies, and only_reply() checks
 * that exactly one answer went to the expected function. Most tests run tasks on the calling
 * thread, so replies can be read as soon as dispatch returns; two tests use a queue or threads of
 * their own to show what is answered without a task.
 */
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace kestrium {
namespace {

// The key each Dispatcher here is built with; a message that carries another one is dropped.
constexpr const char* kKey = "0123456789abcdefghij";

// Collects replies as pairs of function number and value. The sink holds a pointer to this object,
// so it has to outlive each task that may still answer.
struct Replies {
    std::mutex m;
    std::vector<std::pair<std::uint32_t, Json>> got;
    ReplySink sink() {
        return [this](std::uint32_t fn, const Json& v) {
            std::lock_guard lock(m);
            got.emplace_back(fn, v);
        };
    }
};

// Bodies that echo what they decoded, so a test sees decoding and reply paths.
Outcome echo_visibility(const Args& a, const HostServices&) { return Outcome::success(a.text("visibility")); }
// Missing notes come back as the text "none", which lets a test see from the reply that the
// optional argument was not set.
Outcome echo_watchlist(const Args& a, const HostServices&) {
    Json out;
    out["id"] = a.text("id");
    out["msisdns"] = a.text_list("msisdns");
    auto notes = a.optional_text("notes");
    out["notes"] = notes ? Json(*notes) : Json("none");
    return Outcome::success(out);
}
Outcome fails(const Args&, const HostServices&) { return Outcome::failure("Delete watchlist failed: disk I/O error"); }
// The exception must not escape from dispatch; it becomes an error reply made of the command's
// name and the exception's text.
Outcome throws(const Args&, const HostServices&) { throw std::runtime_error("boom"); }
Outcome no_reply(const Args&, const HostServices&) { return Outcome::no_reply(); }
// Shared by all tests, so a test that reads it sets it to zero first.
std::atomic<int> body_runs{0};
Outcome counts(const Args&, const HostServices&) { ++body_runs; return Outcome::success(); }

constexpr ArgSpec kVisibility[] = {{"visibility", ArgKind::Text}};
// The order matters: arguments are checked in this order and the first that fails is reported. The
// third value marks notes as optional.
constexpr ArgSpec kWatchlist[] = {
    {"id", ArgKind::Text}, {"name", ArgKind::Text}, {"msisdns", ArgKind::TextList},
    {"imeis", ArgKind::TextList}, {"notes", ArgKind::Text, true}};
// A check for a Custom argument: the text returned becomes the end of the error message, and
// nullopt accepts the value.
std::optional<std::string> needs_model(const Json& v) {
    if (!v.is_object() || !v.contains("model")) return std::string("missing field `model`");
    return std::nullopt;
}
constexpr ArgSpec kParams[] = {{"params", ArgKind::Custom, false, needs_model}};
// Custom without a check function, so a value of whatever type reaches the body through raw().
constexpr ArgSpec kAnything[] = {{"value", ArgKind::Custom}};
Outcome echo_value(const Args& a, const HostServices&) { return Outcome::success(a.raw("value")); }

const CommandSpec kTestTable[] = {
    {"db_set_visibility", kVisibility, echo_visibility},
    {"db_add_watchlist", kWatchlist, echo_watchlist},
    {"db_delete_watchlist", {}, fails},
    {"throws", {}, throws},
    {"installs", {}, no_reply},
    {"counts", kVisibility, counts},
    {"invoke_gemini", kParams, echo_visibility},
    {"echo", kAnything, echo_value},
};

// Runs tasks on the calling thread so replies are there when dispatch returns.
Dispatcher inline_dispatcher(std::span<const CommandSpec> table = kTestTable) {
    // Every service is left empty, which suffices because the bodies in the test table ignore
    // them.
    return Dispatcher(kKey, table, [](std::function<void()> f) { f(); }, HostServices{});
}

// The protocol's members are set after the arguments and share one object with them. The default
// callbacks, 11 for success and 22 for errors, tell the tests which way a reply went.
std::string call(std::string cmd, Json args = Json::object(), std::uint32_t cb = 11, std::uint32_t err = 22) {
    Json m = std::move(args);
    m["cmd"] = std::move(cmd);
    m["callback"] = cb;
    m["error"] = err;
    m[std::string(kInvokeKeyMember)] = kKey;
    m[std::string(kFrameOriginMember)] = "kestrium://app";
    return m.dump();
}

Json only_reply(Replies& r, std::uint32_t expect_fn) {
    EXPECT_EQ(r.got.size(), 1u);
    // With no reply the checks have already failed; returning null avoids indexing an empty
    // vector.
    if (r.got.empty()) return nullptr;
    EXPECT_EQ(r.got[0].first, expect_fn);
    return r.got[0].second;
}

// The texts are compared whole, since the page receives them as they are. Command names are
// case-sensitive, a missing key reads differently from a wrong type, and a list is checked element
// by element: {"1", 2} fails on the number.
TEST(Dispatcher, ErrorTextsOfTheCallProtocol) {
    struct Case { std::string cmd; Json args; std::string error; };
    const Case cases[] = {
        {"no_such_command", {}, "command no_such_command not found"},
        {"DB_SET_VISIBILITY", {{"visibility", "shared"}}, "command DB_SET_VISIBILITY not found"},
        {"db_set_visibility", {},
         "invalid args `visibility` for command `db_set_visibility`: command db_set_visibility missing required key visibility"},
        {"db_set_visibility", {{"visibility", 5}},
         "invalid args `visibility` for command `db_set_visibility`: type must be string, but is number"},
        {"db_set_visibility", {{"visibility", nullptr}},
         "invalid args `visibility` for command `db_set_visibility`: type must be string, but is null"},
        {"db_add_watchlist", {{"id", "w1"}, {"name", "n"}, {"msisdns", {"1", 2}}, {"imeis", Json::array()}},
         "invalid args `msisdns` for command `db_add_watchlist`: type must be string, but is number"},
        {"db_add_watchlist", {{"id", "w1"}, {"name", "n"}, {"msisdns", "0171"}, {"imeis", Json::array()}},
         "invalid args `msisdns` for command `db_add_watchlist`: type must be array, but is string"},
        {"db_add_watchlist", {{"id", "w1"}, {"name", "n"}, {"msisdns", Json::array()}, {"imeis", Json::array()}, {"notes", true}},
         "invalid args `notes` for command `db_add_watchlist`: type must be string, but is boolean"},
        {"db_add_watchlist", {{"name", 1}},  // the first failing key wins
         "invalid args `id` for command `db_add_watchlist`: command db_add_watchlist missing required key id"},
        {"invoke_gemini", {{"params", {{"contents", "x"}}}},
         "invalid args `params` for command `invoke_gemini`: missing field `model`"},
        {"db_delete_watchlist", {}, "Delete watchlist failed: disk I/O error"},
        {"throws", {}, "throws failed: boom"},
    };
    auto d = inline_dispatcher();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.args.dump());
        Replies r;
        // Arguments written as {} in the table are null and are sent as an empty object.
        d.dispatch(call(c.cmd, c.args.is_null() ? Json::object() : c.args), r.sink());
        EXPECT_EQ(only_reply(r, 22), Json(c.error));
    }
}

TEST(Dispatcher, OptionalKeysAbsentOrNullDecodeAsNone) {
    auto d = inline_dispatcher();
    const Json base = {{"id", "w1"}, {"name", "n"}, {"msisdns", {"017"}}, {"imeis", Json::array()}};
    // The outer optional tells a key that is left out from a key that is present with the value
    // null.
    struct Case { const char* label; std::optional<Json> notes; Json expect; };
    const Case cases[] = {
        {"absent", std::nullopt, "none"},
        {"null", Json(nullptr), "none"},
        {"given", Json("watch him"), "watch him"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json args = base;
        if (c.notes) args["notes"] = *c.notes;
        Replies r;
        d.dispatch(call("db_add_watchlist", args), r.sink());
        Json v = only_reply(r, 11);
        EXPECT_EQ(v["notes"], c.expect);
        EXPECT_EQ(v["msisdns"], Json({"017"}));
    }
}

TEST(Dispatcher, RealTableAnswersVersionInlineAndHidesUnbuiltCommands) {
    // Tasks are stored and not run, so the test decides when the fingerprint is computed.
    std::vector<std::function<void()>> queued;
    Dispatcher d(kKey, command_table(), [&](std::function<void()> f) { queued.push_back(std::move(f)); }, {});
    EXPECT_EQ(command_table().size(), 31u);  // 23 of the page, the service's requests, 6 of the case-database settings, the hashing of offered files

    Replies r;
    // Answered means the reply was sent within dispatch itself, while Started means the command
    // was handed to the task runner.
    EXPECT_EQ(d.dispatch(call("get_app_version"), r.sink()).disposition, Disposition::Answered);
    EXPECT_EQ(only_reply(r, 11), "1.0.2");

    Replies fp;
    EXPECT_EQ(d.dispatch(call("get_hardware_fingerprint"), fp.sink()).disposition, Disposition::Started);
    EXPECT_TRUE(fp.got.empty());  // runs as a task, not inline
    // One task, not two: the version call before it queued nothing.
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(only_reply(fp, 11).get<std::string>().size(), 64u);

    Replies upper;
    d.dispatch(call("GET_APP_VERSION"), upper.sink());
    EXPECT_EQ(only_reply(upper, 22), "command GET_APP_VERSION not found");
}

// The test holds the gate, so the worker cannot get on. The version must still be answered, which
// it can be only without waiting for that task.
TEST(Dispatcher, VersionAnswersWhileTasksAreBusy) {
    std::mutex gate;
    gate.lock();
    std::vector<std::thread> workers;
    Dispatcher d(kKey, command_table(), [&](std::function<void()> f) {
        // The task is moved into the thread, because the parameter f is gone once this lambda
        // returns.
        workers.emplace_back([&gate, f = std::move(f)] { std::lock_guard g(gate); f(); });
    }, {});
    Replies busy, version;
    d.dispatch(call("get_hardware_fingerprint"), busy.sink());
    d.dispatch(call("get_app_version"), version.sink());
    EXPECT_EQ(only_reply(version, 11), "1.0.2");
    // Unlocked before the join; the other way round, the test would wait for ever on a worker that
    // waits for the gate.
    gate.unlock();
    for (auto& t : workers) t.join();
    // Read after the join, so the worker's reply is complete.
    EXPECT_EQ(busy.got.size(), 1u);
}

// A message with a wrong key, origin or callback is not answered at all, since its sender is not
// known to be the page. The reason goes into the result's note instead.
TEST(Dispatcher, BadCallMessagesAreDroppedWithoutRunningAnything) {
    body_runs = 0;
    auto d = inline_dispatcher();
    Json good = Json::parse(call("counts", {{"visibility", "private"}}));
    // Both helpers change a single member of a good message, so a drop can have just that one
    // cause.
    auto without = [&](const char* member) { Json m = good; m.erase(member); return m.dump(); };
    auto with = [&](const char* member, Json v) { Json m = good; m[member] = std::move(v); return m.dump(); };
    // Near misses are included: the right key with a space added, an origin that merely begins
    // like the real one, and 4294967296, one more than a 32-bit callback number can hold.
    const std::string bad[] = {
        without("__invokeKey"),
        with("__invokeKey", "ZZZZZZZZZZZZZZZZZZZZ"),
        with("__invokeKey", 12345),
        with("__invokeKey", std::string(kKey) + " "),
        "{\"cmd\":\"counts\",\"callback\":1,\"error\":2,\"__invokeKey\":\"" + std::string(kKey) + "\"",  // cut off
        "not json at all",
        "[1,2,3]",
        "",
        with("callback", -1),
        with("callback", 4294967296ull),
        with("error", "2"),
        without("cmd"),
        with("cmd", 7),
        without("__frameOrigin"),
        with("__frameOrigin", "https://evil.test"),
        with("__frameOrigin", "kestrium://app.evil.test"),
        with("__frameOrigin", "null"),
    };
    for (const auto& m : bad) {
        SCOPED_TRACE(m);
        Replies r;
        auto res = d.dispatch(m, r.sink());
        EXPECT_EQ(res.disposition, Disposition::Dropped);
        EXPECT_FALSE(res.note.empty());
        EXPECT_TRUE(r.got.empty());
    }
    // Wrong argument types reach the page as errors but never run the body.
    Replies r;
    // Key and origin are right here, so the caller is known and gets an error instead of silence.
    d.dispatch(with("visibility", Json::array()), r.sink());
    EXPECT_EQ(only_reply(r, 22), "invalid args `visibility` for command `counts`: type must be string, but is array");
    EXPECT_EQ(body_runs.load(), 0);
    // The unchanged message does run the body, which shows that the zero above came from the
    // changes and not from a message that could not run anyway.
    d.dispatch(good.dump(), r.sink());
    EXPECT_EQ(body_runs.load(), 1);
}

// `levels` arrays, one inside the other, around a 1.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

// The limit counts the message object as a level: 255 arrays inside it make 256 and pass, 256
// arrays make 257 and are refused.
TEST(Dispatcher, ArgumentsNestedPastTheLimitAreRefusedAsInvalidJson) {
    auto d = inline_dispatcher();
    auto message = [&](std::size_t value_levels) {
        // The call message is the outermost level; `value` adds its own.
        std::string m = call("echo");
        // Takes off the closing brace and adds the value as text, so the deep value need not be
        // built as a Json first.
        return m.substr(0, m.size() - 1) + ",\"value\":" + nested_arrays(value_levels) + "}";
    };
    Replies at_limit;
    EXPECT_EQ(d.dispatch(message(255), at_limit.sink()).disposition, Disposition::Started);
    EXPECT_EQ(only_reply(at_limit, 11).dump(), nested_arrays(255));

    // Deep enough to overflow the stack when copied or written back.
    for (std::size_t levels : {256u, 100000u}) {
        SCOPED_TRACE(levels);
        Replies r;
        std::string m = message(levels);
        // Answered, not Started: the refusal comes before a task is made.
        EXPECT_EQ(d.dispatch(m, r.sink()).disposition, Disposition::Answered);
        // The first bracket is at 1-based column find + 1, so the 256th is at find + 256. The
        // message is a single line, so the column equals the position in the text.
        const std::size_t column = m.find('[') + 256;  // the value's 256th bracket, 1-based
        EXPECT_EQ(only_reply(r, 22),
                  Json("Invalid JSON: nesting deeper than 256 levels at line 1, column " + std::to_string(column)));
    }
    // Brackets inside texts are no nesting.
    Replies text;
    // A thousand brackets would be far past the limit if those inside a string were counted.
    d.dispatch(call("echo", {{"value", std::string(1000, '[')}}), text.sink());
    EXPECT_EQ(only_reply(text, 11), Json(std::string(1000, '[')));
}

// A lone surrogate makes the whole message unreadable as JSON, yet the page still waits for an
// answer. The dispatcher must therefore find the command, the error callback, the key and the
// origin in text that does not parse.
TEST(Dispatcher, LoneSurrogatesInArgumentsAreAnsweredForTheirCaller) {
    body_runs = 0;
    auto d = inline_dispatcher();
    // What the page's JSON.stringify writes for "a" + "\uD800" and friends.
    auto message = [&](std::string escaped, const char* key = kKey) {
        // Put together by hand, because a Json string holds UTF-8 and cannot carry a lone
        // surrogate to dump. Key and origin come after the broken argument, so they must be found
        // beyond it.
        return "{\"cmd\":\"counts\",\"callback\":11,\"error\":22,\"visibility\":\"a" + escaped +
               "\",\"__invokeKey\":\"" + std::string(key) +
               "\",\"__frameOrigin\":\"kestrium://app\"}";
    };
    // In order: a high half alone, a low half alone, two high halves, a high half followed by
    // plain text, and a pair in the wrong order.
    for (const char* lone : {"\\ud800", "\\udfff", "\\ud800\\ud800", "\\ud83d x", "\\udc00\\ud800"}) {
        SCOPED_TRACE(lone);
        Replies r;
        EXPECT_EQ(d.dispatch(message(lone), r.sink()).disposition, Disposition::Answered);
        Json reply = only_reply(r, 22);
        ASSERT_TRUE(reply.is_string());
        // Checks the fixed beginning up to the bracket; the detail after it need only mention the
        // surrogate.
        EXPECT_EQ(reply.get<std::string>().rfind("Invalid JSON: the arguments of counts are not valid JSON text (", 0), 0u)
            << reply;
        EXPECT_NE(reply.get<std::string>().find("surrogate"), std::string::npos) << reply;
    }
    EXPECT_EQ(body_runs.load(), 0);
    // A surrogate pair and an escaped backslash before "u" are ordinary text.
    for (const char* fine : {"\\ud83d\\ude00", "\\\\ud800"}) {
        SCOPED_TRACE(fine);
        Replies r;
        EXPECT_EQ(d.dispatch(message(fine), r.sink()).disposition, Disposition::Started);
        EXPECT_EQ(r.got.size(), 1u);
        EXPECT_EQ(r.got[0].first, 11u);
    }
    // Without this launch's key nothing is answered, readable or not.
    Replies foreign;
    // The key is checked for unreadable messages as well, so a broken text does not draw an answer
    // that a readable one would be denied.
    EXPECT_EQ(d.dispatch(message("\\ud800", "ZZZZZZZZZZZZZZZZZZZZ"), foreign.sink()).disposition, Disposition::Dropped);
    EXPECT_TRUE(foreign.got.empty());
}

// The command runs, as Started shows, but neither callback is called.
TEST(Dispatcher, NoReplyOutcomeSendsNothing) {
    auto d = inline_dispatcher();
    Replies r;
    EXPECT_EQ(d.dispatch(call("installs"), r.sink()).disposition, Disposition::Started);
    EXPECT_TRUE(r.got.empty());
}

}  // namespace
}  // namespace kestrium
