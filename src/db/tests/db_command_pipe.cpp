// The database commands over standard input and output, for interface tests
// that drive the case stores against a real server: one desk per process.
// Each line read is one call message without its key ({"cmd": ..., args});
// each line written is its answer, {"ok": true, "value": ...} or
// {"ok": false, "error": "..."}. HOME and XDG_DATA_HOME choose the desk's
// application-data folder; KESTRIUM_PIPE_PASSWORD is the server password the
// commands find in the key store. Not part of the application.
#include "db/server_password.h"
#include "base/command.h"
#include "main/dispatcher.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

class GivenPassword final : public kestrium::db::ServerPasswordStore {
public:
    explicit GivenPassword(std::optional<std::string> p) : password_(std::move(p)) {}
    std::optional<std::string> load() const override { return password_; }
    std::optional<std::string> save(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> clear() const override { return std::nullopt; }

private:
    std::optional<std::string> password_;
};

}  // namespace

int main() {
    using kestrium::Json;
    const char* given = std::getenv("KESTRIUM_PIPE_PASSWORD");
    kestrium::db::set_server_password_store(
        std::make_shared<GivenPassword>(given ? std::optional<std::string>(given) : std::nullopt));
    static const std::string key = "pipe-invoke-key";
    kestrium::Dispatcher dispatcher(key, kestrium::command_table(), [](std::function<void()> task) { task(); },
                                    kestrium::HostServices{});
    std::string line;
    while (std::getline(std::cin, line)) {
        Json message = Json::parse(line, nullptr, false);
        Json answer = Json::object();
        if (!message.is_object()) {
            answer["ok"] = false;
            answer["error"] = "not a JSON object";
        } else {
            message["callback"] = 1;
            message["error"] = 2;
            message[std::string(kestrium::kInvokeKeyMember)] = key;
            message[std::string(kestrium::kFrameOriginMember)] = "kestrium://app";
            bool answered = false;
            dispatcher.dispatch(message.dump(), [&](std::uint32_t id, const Json& value) {
                answered = true;
                answer["ok"] = id == 1;
                answer[id == 1 ? "value" : "error"] = value;
            });
            if (!answered) {
                answer["ok"] = false;
                answer["error"] = "the dispatcher did not answer";
            }
        }
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
