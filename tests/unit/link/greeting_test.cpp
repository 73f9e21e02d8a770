// The pure pieces of a connection's start: the sniff verdict, the PC's name
// and the hello.
#include <string>

#include <gtest/gtest.h>

#include "context/app_context.hpp"
#include "link/envelope.hpp"
#include "link/hello.hpp"
#include "link/host_name.hpp"
#include "link/sniff.hpp"

namespace vl {
namespace {

TEST(Sniff, FirstBytesDecideBetweenBlobAndPad) {
    struct Case {
        std::string_view bytes;
        SniffVerdict verdict;
    };
    const Case cases[] = {
        {"GET /blob/", SniffVerdict::blob},
        {"PUT /blob/", SniffVerdict::blob},
        {"G", SniffVerdict::undecided},
        {"GE", SniffVerdict::undecided},
        {"GET /bl", SniffVerdict::undecided},
        {"PUT /b", SniffVerdict::undecided},
        {"", SniffVerdict::pad},
        {"GET / HTTP", SniffVerdict::pad},
        {"GET /blob", SniffVerdict::undecided},
        {"get /blob/", SniffVerdict::pad},
        {"POST /blob", SniffVerdict::pad},
        {"X", SniffVerdict::pad},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_first_bytes(c.bytes), c.verdict) << c.bytes;
}

TEST(PcHostName, EveryTrailingLocalIsRemoved) {
    EXPECT_EQ(strip_local_suffixes("studio"), "studio");
    EXPECT_EQ(strip_local_suffixes("studio.local"), "studio");
    EXPECT_EQ(strip_local_suffixes("studio.local.local"), "studio");
    EXPECT_EQ(strip_local_suffixes(".local"), "");
    EXPECT_EQ(strip_local_suffixes("studio.localhost"), "studio.localhost");
    EXPECT_EQ(strip_local_suffixes("studio.LOCAL"), "studio.LOCAL");
}

TEST(Hello, FiveKeysInOrderAndTheApplicationVersion) {
    EXPECT_EQ(encode_ws_message("hello", hello_payload("")),
              R"({"type":"hello","payload":{"minClientProtocol":1,"name":"","os":"windows","protocol":5,"version":"26.11.2622"}})");
    EXPECT_EQ(kHelloVersion, generate_app_context().version);
}

}  // namespace
}  // namespace vl
