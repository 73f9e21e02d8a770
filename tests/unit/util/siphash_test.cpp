#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/siphash.hpp"

namespace vl {
namespace {

// The published SipHash-1-3 vectors: key 00..0f, message 00..(n-1).
TEST(SipHash13, PublishedVectors) {
    struct Case {
        std::size_t length;
        std::uint64_t expected;
    } cases[] = {
        {0, 0xabac0158050fc4dcull},  {1, 0xc9f49bf37d57ca93ull},  {2, 0x82cb9b024dc7d44dull},
        {3, 0x8bf80ab8e7ddf7fbull},  {4, 0xcf75576088d38328ull},  {5, 0xdef9d52f49533b67ull},
        {6, 0xc50d2b50c59f22a7ull},  {7, 0xd3927d989bb11140ull},  {8, 0x369095118d299a8eull},
        {9, 0x25a48eb36c063de4ull},  {15, 0xd320d86d2a519956ull}, {16, 0xcc4fdd1a7d908b66ull},
        {63, 0x9d199062b7bbb3a8ull},
    };
    std::vector<std::uint8_t> message(64);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
    for (const auto& c : cases) {
        EXPECT_EQ(siphash13(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, std::span(message.data(), c.length)),
                  c.expected)
            << "length " << c.length;
    }
}

}  // namespace
}  // namespace vl
