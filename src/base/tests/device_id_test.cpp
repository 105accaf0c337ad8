#include "base/device_id.h"

#include "base/settings.h"

#include <gtest/gtest.h>

namespace kestrium {
namespace {

TEST(DeviceId, StableHexAndHidesTheMachineId) {
    const std::string id = device_identifier();
    EXPECT_EQ(id, device_identifier());
    ASSERT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);  // URL-safe as it stands

    // Same derivation as a fresh process would make (what a second launch sees).
    const std::string a = device_identifier_from("4c4c4544004d3510", settings().identifier);
    EXPECT_EQ(a, device_identifier_from("4c4c4544004d3510", "com.vantrel.kestrium"));
    EXPECT_NE(a, device_identifier_from("4c4c4544004d3511", settings().identifier));
    EXPECT_NE(a, device_identifier_from("4c4c4544004d3510", "com.other.app"));
    EXPECT_EQ(a.find("4c4c4544"), std::string::npos);
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace kestrium
