// The scripts every page of the application origin gets at document start:
// in the page's world the host object (calls, events, downloads, app
// information, the refusals of host services this host does not offer); in
// the bridge world the message handlers, this launch's invoke key and the
// sending frame's origin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrium::shell {

// Script message handlers the init script posts to.
inline constexpr std::string_view kCallHandler = "kestriumCall";
inline constexpr std::string_view kEventHandler = "kestriumEvent";

// The script world that alone holds the message handlers.
inline constexpr std::string_view kBridgeWorld = "kestrium-bridge";
// The document event that carries a message from the page's world to the bridge.
inline constexpr std::string_view kBridgeEvent = "kestrium-bridge-message";
// The host event that tells the page where a download went (or that it failed):
// { uri, ok, name, folder?, path?, error? }.
inline constexpr std::string_view kDownloadFinishedEvent = "kestrium://download-finished";
// The page-side event the download queue sends for every download it has
// finished with (the host's answer with the page's name for a failed one).
inline constexpr std::string_view kDownloadOutcomeEvent = "kestrium://download-outcome";
// The page event that asks the host to show the download folder.
inline constexpr std::string_view kShowDownloadsEvent = "kestrium://show-downloads";
// Under --automation only: the host loads the page as after a crash of its process.
inline constexpr std::string_view kAutomationCrashEvent = "kestrium://automation-page-crash";

// The page world's script; `start_reason` is "start", "crash" or "reload".
std::string init_script(std::string_view product_name, std::string_view identifier, std::string_view start_reason);

// The bridge world's script, with this launch's key.
std::string bridge_script(std::string_view invoke_key);

// The geocoder address the page's place search uses: the first entry of the
// geocoder policy setting, or "" (place search off) when the setting is empty
// or its first entry is a pattern rather than an address.
std::string geocoder_address(std::string_view policy_hosts);

// JavaScript that calls the page's reply function `_<id>` with `json_argument`.
std::string reply_script(std::uint32_t function_id, std::string_view json_argument);

// JavaScript that delivers a host event to the page's listeners.
std::string event_script(std::string_view event_json, std::string_view payload_json);

}  // namespace kestrium::shell
