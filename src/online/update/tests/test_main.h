#pragma once

#include "online/update/tests/test_package.h"

namespace kestrium::update::testing {

// The key pair whose public half is this process's update public key setting.
const KeyPair& process_key();

}  // namespace kestrium::update::testing
