#include "online/announcements.h"

#include "base/json_nesting.h"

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
    // The value is written back to the page, where nesting past the limit
    // would overflow the stack: such an answer counts as invalid.
    const bool too_deep = json_nesting_fault(res.body).has_value();
    if (!too_deep) out.value = nlohmann::ordered_json::parse(res.body, nullptr, false);
    if (too_deep || out.value.is_discarded()) {
        out.value = nullptr;
        out.error = "Invalid announcements response.";
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace kestrium::online
