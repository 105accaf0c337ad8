// The machine's device identifier: the same text for every user and launch on
// one machine, and nothing of the raw machine id readable from it.
//
// SHA-256 (lower-case hex, 64 characters) of the machine id, a line feed and
// the application identifier. The machine id is the first non-empty of
// /etc/machine-id and /var/lib/dbus/machine-id; without either (containers
// built without systemd) the host name stands in, and without that the fixed
// text "unknown-machine", so an identifier is always produced.
#pragma once

#include <string>
#include <string_view>

namespace kestrium {

std::string device_identifier();

// The derivation itself, for tests and for callers that already read the id.
std::string device_identifier_from(std::string_view machine_id, std::string_view identifier);

// Hex SHA-256 of `data` (shared with the asset generator's tests).
std::string sha256_hex(std::string_view data);

}  // namespace kestrium
