/*
 * Turns the configured service address into the base that endpoint paths are appended to.
 */
#include "online/service_url.h"

#include "base/settings.h"

namespace kestrium::online {

std::string api_base_from_service_url(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    const std::string suffix = "/api";
    // The size test comes first because the unsigned subtraction would wrap for a shorter url.
    if (url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) return url;
    return url + suffix;
}

std::string remote_api_base_url() { return api_base_from_service_url(settings().service_base_url); }

}  // namespace kestrium::online
