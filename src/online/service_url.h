// The maker's web-service base the host talks to (".../api").
#pragma once

#include <string>

namespace kestrium::online {

// The configured service origin (or a base already ending in "/api") as the
// API base: trailing slashes dropped, "/api" appended when missing.
std::string api_base_from_service_url(std::string url);

// From the settings' service_base_url.
std::string remote_api_base_url();

}  // namespace kestrium::online
