// The script every page of the application origin gets at document start:
// the call channel with this launch's invoke key, the event channel, app
// information and the refusals of host services this host does not offer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrium::shell {

// Script message handlers the init script posts to.
inline constexpr std::string_view kCallHandler = "kestriumCall";
inline constexpr std::string_view kEventHandler = "kestriumEvent";

std::string init_script(std::string_view invoke_key, std::string_view product_name, std::string_view identifier);

// The geocoder address the page's place search uses: the first entry of the
// geocoder policy setting, or "" (place search off) when the setting is empty
// or its first entry is a pattern rather than an address.
std::string geocoder_address(std::string_view policy_hosts);

// JavaScript that calls the page's reply function `_<id>` with `json_argument`.
std::string reply_script(std::uint32_t function_id, std::string_view json_argument);

// JavaScript that delivers a host event to the page's listeners.
std::string event_script(std::string_view event_json, std::string_view payload_json);

}  // namespace kestrium::shell
