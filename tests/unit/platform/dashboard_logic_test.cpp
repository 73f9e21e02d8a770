#include <string>

#include <gtest/gtest.h>

#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_bridge.hpp"
#include "platform/shell/headless/dashboard_checks.hpp"
#include "platform/shell/headless/dashboard_http_rules.hpp"
#include "platform/shell/headless/dashboard_routes.hpp"
#include "platform/shell/headless/dashboard_wire.hpp"
#include "util/base64.hpp"
#include "util/sha256.hpp"

namespace vl {
namespace {

const std::string kToken(64, 'a');

TEST(DashboardAuth, TokenShape) {
    EXPECT_TRUE(is_dashboard_token(kToken));
    EXPECT_TRUE(is_dashboard_token("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(is_dashboard_token(""));
    EXPECT_FALSE(is_dashboard_token(std::string(63, 'a')));
    EXPECT_FALSE(is_dashboard_token(std::string(64, 'A')));
    EXPECT_FALSE(is_dashboard_token(std::string(64, 'g')));
}

TEST(DashboardAuth, SessionCookieHoldsADigestNotTheSecret) {
    std::string value = dashboard_session_value(kToken);
    EXPECT_EQ(value.size(), 64u);
    EXPECT_NE(value, kToken);
    EXPECT_EQ(value, dashboard_session_value(kToken)) << "a restart with the same secret keeps the session";
    EXPECT_EQ(dashboard_session_cookie(kToken),
              "vl_session=" + value + "; Max-Age=2592000; HttpOnly; SameSite=Strict; Path=/")
        << "kept for 30 days across browser restarts";
    EXPECT_NE(dashboard_session_value(std::string(64, 'b')), value) << "a new secret ends the session";
}

TEST(DashboardAuth, HeaderParts) {
    EXPECT_EQ(bearer_credential("Bearer abc"), "abc");
    EXPECT_EQ(bearer_credential("bearer   abc "), "abc");
    EXPECT_EQ(bearer_credential("Basic abc"), "");
    EXPECT_EQ(bearer_credential("Bearerabc"), "");
    EXPECT_EQ(bearer_credential("Bearer"), "");
    EXPECT_EQ(cookie_value("a=1; vl_session=xyz; b=2", "vl_session"), "xyz");
    EXPECT_EQ(cookie_value("vl_session_old=1", "vl_session"), std::nullopt);
    EXPECT_EQ(query_parameter("/__vl/login?x=1&token=a%62c+d", "token"), "abc d");
    EXPECT_EQ(query_parameter("/__vl/login?token=", "token"), "");
    EXPECT_EQ(query_parameter("/__vl/login?token=%4", "token"), std::nullopt);
    EXPECT_EQ(query_parameter("/__vl/login", "token"), std::nullopt);
    EXPECT_TRUE(constant_time_equal("abc", "abc"));
    EXPECT_FALSE(constant_time_equal("abc", "abd"));
    EXPECT_FALSE(constant_time_equal("abc", "abcd"));
}

TEST(DashboardChecks, RefusalsInTheirOrder) {
    const std::string session = dashboard_session_value(kToken);
    const std::string bearer = "Bearer " + kToken;
    const std::string cookie = "vl_session=" + session;
    const DashboardAccess access{kToken, session, "127.0.0.1:5000", "http://127.0.0.1:5000"};
    const std::string_view host = "127.0.0.1:5000";
    const std::string_view origin = "http://127.0.0.1:5000";
    const std::string wrong_bearer = "Bearer " + std::string(64, 'b');
    const std::string secret_as_cookie = "vl_session=" + kToken;
    struct Case {
        const char* what;
        DashboardRequestFacts request;
        unsigned status;  // 0: passes
    } cases[] = {
        {"bearer", {"POST", host, origin, bearer, "", "application/json"}, 0},
        {"cookie", {"GET", host, std::nullopt, "", cookie, ""}, 0},
        {"json with charset", {"POST", host, std::nullopt, bearer, "", "Application/JSON; charset=utf-8"}, 0},
        {"nothing", {"GET", host, origin, "", "", ""}, 401},
        {"wrong bearer", {"GET", host, origin, wrong_bearer, cookie, ""}, 401},
        {"empty bearer falls back to cookie", {"GET", host, origin, "Bearer ", cookie, ""}, 0},
        {"secret as cookie", {"GET", host, origin, "", secret_as_cookie, ""}, 401},
        {"401 before 403", {"GET", "evil:5000", "http://evil", "", "", ""}, 401},
        {"localhost host", {"GET", "localhost:5000", std::nullopt, bearer, "", ""}, 403},
        {"other port", {"GET", "127.0.0.1:5001", std::nullopt, bearer, "", ""}, 403},
        {"foreign origin", {"GET", host, "http://evil.example", bearer, "", ""}, 403},
        {"null origin", {"GET", host, "null", bearer, "", ""}, 403},
        {"localhost origin", {"POST", host, "http://localhost:5000", bearer, "", "application/json"}, 403},
        {"form post", {"POST", host, origin, bearer, "", "application/x-www-form-urlencoded"}, 415},
        {"text post", {"POST", host, std::nullopt, "", cookie, "text/plain"}, 415},
        {"post without type", {"POST", host, std::nullopt, bearer, "", ""}, 415},
    };
    for (const auto& c : cases) {
        auto refusal = refuse_api_request(c.request, access);
        EXPECT_EQ(refusal ? refusal->status : 0u, c.status) << c.what;
    }
}

TEST(DashboardRoutes, Targets) {
    using Kind = DashboardRoute::Kind;
    struct Case {
        const char* target;
        bool test_hooks;
        Kind kind;
        const char* path;
        const char* name;
    } cases[] = {
        {"/", false, Kind::page, "/index.html", ""},
        {"/?x=1", false, Kind::page, "/index.html", ""},
        {"/assets/app.js", false, Kind::page, "/assets/app.js", ""},
        {"/__vl/login?token=abc", false, Kind::login, "/__vl/login", ""},
        {"/__vl/ipc/get_server_config", false, Kind::command, "/__vl/ipc/get_server_config", "get_server_config"},
        {"/__vl/svc/app.version?x", false, Kind::service, "/__vl/svc/app.version", "app.version"},
        {"/__vl/events", false, Kind::events, "/__vl/events", ""},
        {"/__vl/test/tray/click", true, Kind::test, "/__vl/test/tray/click", "tray/click"},
        {"/__vl/test/window", false, Kind::unknown, "/__vl/test/window", ""},
        {"/__vl/ipc/", false, Kind::unknown, "/__vl/ipc/", ""},
        {"/__vl", false, Kind::unknown, "/__vl", ""},
        {"/__vl/nothing", false, Kind::unknown, "/__vl/nothing", ""},
        {"/__vlx", false, Kind::page, "/__vlx", ""},
    };
    for (const auto& c : cases) {
        auto route = route_dashboard_target(c.target, c.test_hooks);
        EXPECT_EQ(route.kind, c.kind) << c.target;
        EXPECT_EQ(route.path, c.path) << c.target;
        EXPECT_EQ(route.name, c.name) << c.target;
    }
    EXPECT_TRUE(is_checked_route(Kind::unknown));
    EXPECT_FALSE(is_checked_route(Kind::login));
}

TEST(DashboardRoutes, LocalhostGoesToTheOneOrigin) {
    EXPECT_EQ(localhost_redirect("localhost:18089", 18089, "/a?b=1"), "http://127.0.0.1:18089/a?b=1");
    EXPECT_EQ(localhost_redirect("LocalHost:18089", 18089, "/"), "http://127.0.0.1:18089/");
    EXPECT_EQ(localhost_redirect("127.0.0.1:18089", 18089, "/"), std::nullopt);
    EXPECT_EQ(localhost_redirect("localhost:18090", 18089, "/"), std::nullopt);
    EXPECT_EQ(localhost_redirect("localhost:18089", 18089, "http://x/"), std::nullopt);
}

TEST(DashboardBridge, InjectedAtTheStartOfHead) {
    struct Case {
        const char* html;
        const char* expected;
    } cases[] = {
        {"<!doctype html><html><head><title>t</title></head></html>",
         "<!doctype html><html><head><script>S</script><title>t</title></head></html>"},
        {"<HTML lang=\"vi\"><HEAD data-x=\"1\"><meta></HEAD>", "<HTML lang=\"vi\"><HEAD data-x=\"1\"><script>S</script><meta></HEAD>"},
        {"<html><header></header><head></head>", "<html><header></header><head><script>S</script></head>"},
        {"<html><body></body></html>", "<html><script>S</script><body></body></html>"},
        {"plain", "<script>S</script>plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(inject_head_script(c.html, "S"), c.expected) << c.html;
}

TEST(DashboardBridge, HashSourceIsTheScriptsDigest) {
    auto abc = sha256("abc");
    EXPECT_EQ(base64_encode(std::span<const std::uint8_t>(abc)), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(script_hash_source(dashboard_bridge_script()).size(), 53u);
    EXPECT_EQ(dashboard_bridge_script().find("</script"), std::string_view::npos);
}

TEST(DashboardHttpRules, BrotliAccepted) {
    struct Case {
        const char* header;
        bool accepted;
    } cases[] = {
        {"gzip, deflate, br", true},  {"br", true},         {"BR;q=0.5", true}, {" br ; q=1.0 ", true},
        {"br;q=0", false},            {"br;q=0.000", false}, {"gzip", false},    {"", false},
        {"*", true},                  {"*;q=0", false},      {"br;q=0, *", false}, {"gzip;q=1, *;q=0.1", true},
        {"brotli", false},            {"br;q=x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(accepts_brotli(c.header), c.accepted) << c.header;
}

TEST(DashboardHttpRules, CachingByPath) {
    struct Case {
        const char* path;
        const char* cache_control;
    } cases[] = {
        {"/index.html", "no-store"},
        {"/assets/index-fA25nfPv.js", "public, max-age=31536000, immutable"},
        {"/assets/DashboardView-gD1IVXL6.css", "public, max-age=31536000, immutable"},
        {"/assets/be-vietnam-pro-latin-400-normal-D_a-b_c1.woff2", "public, max-age=31536000, immutable"},
        {"/assets/app.js", "no-cache"},
        {"/assets/index-fA25nfP.js", "no-cache"},
        {"/logo-fA25nfPv.png", "no-cache"},
        {"/logo.png", "no-cache"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_cache_control(c.path), c.cache_control) << c.path;
}

TEST(DashboardWire, ArgumentsAndReplies) {
    EXPECT_EQ(*parse_ipc_arguments(""), Json::object());
    EXPECT_EQ(*parse_ipc_arguments(R"({"a":1})"), Json({{"a", 1}}));
    EXPECT_FALSE(parse_ipc_arguments("[1]"));
    EXPECT_FALSE(parse_ipc_arguments(R"({"a":1,"a":2})"));
    EXPECT_FALSE(parse_ipc_arguments("{"));

    struct Case {
        IpcOutcome outcome;
        unsigned status;
        const char* body;
    } cases[] = {
        {IpcOutcome::ok(Json{{"x", 1}}), 200, R"({"ok":{"x":1}})"},
        // A record keeps its field order to the wire; a map stays in byte order.
        {IpcOutcome::ok(OrderedJson{{"wsPort", 8089}, {"webEnabled", false}, {"webPort", 8090}}), 200,
         R"({"ok":{"wsPort":8089,"webEnabled":false,"webPort":8090}})"},
        {IpcOutcome::ok(OrderedJson::array({OrderedJson{{"port", 1}, {"error", "e"}}, Json{{"b", 1}, {"a", 2}}})), 200,
         R"({"ok":[{"port":1,"error":"e"},{"a":2,"b":1}]})"},
        {IpcOutcome::ok(Json()), 200, R"({"ok":null})"},
        {IpcOutcome::err("natv.x|y"), 200, R"({"err":"natv.x|y"})"},
        {IpcOutcome::not_found("unknown command: z"), 404, R"({"err":"unknown command: z"})"},
        {IpcOutcome::forbidden("window.setPosition not allowed"), 403, R"({"err":"window.setPosition not allowed"})"},
    };
    for (const auto& c : cases) {
        auto reply = reply_for_outcome(c.outcome);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(dump_compact(reply.body), c.body);
    }
    EXPECT_EQ(event_frame("clients-changed", Json{{"n", 2}}), R"({"event":"clients-changed","payload":{"n":2}})");
    // A record keeps its field order to the page.
    EXPECT_EQ(event_frame("server-error", OrderedJson{{"port", 9000}, {"error", "taken"}}),
              R"({"event":"server-error","payload":{"port":9000,"error":"taken"}})");
}

}  // namespace
}  // namespace vl
