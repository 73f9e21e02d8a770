#include "link/origin_rule.hpp"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(OriginRule, WebPagesOnlyFromThisPcOrLoopback) {
    struct Case {
        std::optional<std::string_view> origin;
        std::optional<std::string_view> host;
        bool allowed;
    };
    const Case cases[] = {
        // No Origin, or not a web page: an app's own client.
        {std::nullopt, "192.168.1.20:8089", true},
        {std::nullopt, std::nullopt, true},
        {"file://", "evil.example:8089", true},
        {"capacitor://localhost", "192.168.1.20:8089", true},
        // Loopback pages.
        {"http://localhost:5173", "127.0.0.1:8089", true},
        {"http://127.0.0.1:18089", "192.168.1.20:8089", true},
        {"http://[::1]:3000", "[::1]:8089", true},
        {"HTTP://LOCALHOST", "127.0.0.1:8089", true},
        // The page comes from the host it talks to.
        {"http://192.168.1.20:8080", "192.168.1.20:8089", true},
        {"https://studio-pc.local", "studio-pc.local:8089", true},
        {"http://studio-pc", "Studio-PC:8089", true},
        {"http://[fe80::1]", "[fe80::1]:8089", true},
        // A foreign page.
        {"https://evil.example", "192.168.1.20:8089", false},
        {"http://192.168.1.21", "192.168.1.20:8089", false},
        // DNS rebinding: the page's name points at this PC.
        {"http://evil.example:8089", "evil.example:8089", false},
        {"http://localhost.evil.example", "localhost.evil.example:8089", false},
        {"http://studio-pc.local.evil", "studio-pc.local.evil:8089", false},
        // An opaque origin: a sandboxed frame or a file: page, whatever the Host.
        {"null", "127.0.0.1:8089", false},
        {"null", "192.168.1.20:8089", false},
        {"null", "studio-pc.local:8089", false},
        {"NULL", std::nullopt, false},
        // Only the whole value is opaque; an app scheme that merely starts so is not.
        {"nullapp://pad", "192.168.1.20:8089", true},
        // A web page with no usable Host.
        {"http://localhost", std::nullopt, false},
        {"http://localhost", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handshake_origin_allowed(c.origin, c.host, "studio-pc"), c.allowed)
            << (c.origin ? *c.origin : "<none>") << " / " << (c.host ? *c.host : "<none>");
    }
}

TEST(OriginRule, UnreadablePcNameMatchesNoName) {
    EXPECT_FALSE(handshake_origin_allowed("http://x", "x:8089", ""));
    EXPECT_FALSE(handshake_origin_allowed("http://local", ".local:8089", ""));
    EXPECT_TRUE(handshake_origin_allowed("http://localhost", "localhost:8089", ""));
}

TEST(OriginRule, AuthorityHost) {
    EXPECT_EQ(authority_host("Example.COM:80"), "example.com");
    EXPECT_EQ(authority_host("example.com"), "example.com");
    EXPECT_EQ(authority_host("[::1]:8089"), "::1");
    EXPECT_EQ(authority_host("[::1]"), "::1");
    EXPECT_EQ(authority_host("host:1/path"), "host");
}

}  // namespace
}  // namespace vl
