#include "online/announcements.h"

#include "online/gemini_gateway.h"
#include "online/http_client.h"

namespace kestrium::online {

AnnouncementsResult fetch_announcements(const std::string& remote_api_base_url, long timeout_ms) {
    AnnouncementsResult out;
    std::string base = remote_api_base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    HttpRequest req;
    req.url = base + "/announcements.php";
    req.user_agent = kBrowserUserAgent;
    req.timeout_ms = timeout_ms;
    HttpResponse res = http_send(req);
    if (res.failure == HttpResponse::Failure::Client) {
        out.error = "Failed to create HTTP client: " + res.cause;
        return out;
    }
    if (res.failure == HttpResponse::Failure::Transport) {
        out.error = "Could not reach server. (" + res.cause + ")";
        return out;
    }
    out.value = nlohmann::ordered_json::parse(res.body, nullptr, false);
    if (out.value.is_discarded()) {
        out.value = nullptr;
        out.error = "Invalid announcements response.";
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace kestrium::online
