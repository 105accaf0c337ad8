// The host's settings are read once per process, so the signing key that the
// command under test trusts is made here, before any test runs.
#include "online/update/tests/test_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestrium::update::testing {

const KeyPair& process_key() {
    static const KeyPair key = make_key_pair();
    return key;
}

LoopbackServer& process_server() {
    static LoopbackServer* server = new LoopbackServer();  // answers to the end of the process
    return *server;
}

}  // namespace kestrium::update::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The packages of these tests are served on loopback ports.
    const std::string service = kestrium::update::testing::process_server().url("");
    setenv("KESTRIUM_SERVICE_URL", service.c_str(), 1);
    setenv("KESTRIUM_UPDATE_PUBKEY", kestrium::update::testing::process_key().public_key.c_str(), 1);
    return RUN_ALL_TESTS();
}
