// The maker's announcements, fetched for the banner above the main tabs.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kestrium::online {

inline constexpr long kAnnouncementsTimeoutMs = 20'000;

struct AnnouncementsResult {
    bool ok = false;
    nlohmann::ordered_json value;  // the served JSON, unchanged, on success
    std::string error;
};

// GET remote_api_base_url + "/announcements.php". The status is not looked
// at: any JSON body (an error object too) is the result.
AnnouncementsResult fetch_announcements(const std::string& remote_api_base_url,
                                        long timeout_ms = kAnnouncementsTimeoutMs);

}  // namespace kestrium::online
