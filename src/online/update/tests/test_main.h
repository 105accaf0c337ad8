#pragma once

#include "online/update/tests/loopback_server.h"
#include "online/update/tests/test_package.h"

namespace kestrium::update::testing {

// The key pair whose public half is this process's update public key setting.
const KeyPair& process_key();

// The loopback server this process's service setting names: packages come
// only from the service's own host and port.
LoopbackServer& process_server();

}  // namespace kestrium::update::testing
