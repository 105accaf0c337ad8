/*
 * Pins the encoder to known results and checks the length and variety of generated keys.
 */
#include "base/z85.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrium {
namespace {

TEST(Z85, ZeroMqReferenceVector) {
    const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    // Both ends of a group's range: zero, and the largest 32-bit value, 4294967295.
    const std::uint8_t edges[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(edges), "00000%nSc0");
    // Three bytes do not fill a group and are refused, not padded.
    const std::uint8_t odd[] = {1, 2, 3};
    EXPECT_EQ(z85_encode(odd), std::nullopt);
}

TEST(Z85, InvokeKeysAreTwentyCharactersAndFreshPerLaunch) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto key = generate_invoke_key();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->size(), 20u);
        seen.insert(*key);
    }
    // The set drops duplicates, so a single repeated key would lower the count.
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace kestrium
